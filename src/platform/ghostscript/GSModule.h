// Finding and loading the Ghostscript library (libgs) at run time: it is not
// linked, so a machine without it still runs everything else. The library is
// taken only when its revision is at least `minimumVersion` (major × 100 +
// minor: 10.00 is 1000); the console program `gs` is looked for on PATH.
#pragma once

#include <QString>

namespace platform::ghostscript {

// Versions below this are not used (the oldest one the display device and
// the argument set were written for).
constexpr int minimumVersion = 550;

// The library's revision number (10000 for 10.00.0) as a version number.
constexpr int versionOfRevision(long revision) { return int(revision / 1000 * 100 + revision / 10 % 100); }

// The console program's path; empty when there is no `gs` on PATH or its
// library is older than `minimumVersion`. Looked up once per process.
const QString& consoleProgram();

// A loaded library; unloaded on destruction.
class GSModule {
 public:
  GSModule() = default;
  ~GSModule();
  GSModule(const GSModule&) = delete;
  GSModule& operator=(const GSModule&) = delete;

  // The library handle, loading it first when there is none (null when it
  // is missing or too old).
  void* module();
  bool isLoaded() const { return handle_ != nullptr; }
  // The loaded library's version number (0 before it is loaded).
  int version() const { return version_; }

 private:
  bool load();

  void* handle_ = nullptr;
  int version_ = 0;
};

}  // namespace platform::ghostscript
