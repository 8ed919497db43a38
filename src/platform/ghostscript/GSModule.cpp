#include "platform/ghostscript/GSModule.h"

#include <QStandardPaths>

#include <dlfcn.h>

namespace platform::ghostscript {
namespace {

// The library's own description of itself (iapi.h).
struct Revision {
  const char* product;
  const char* copyright;
  long revision;
  long revisionDate;
};
using RevisionFunction = int (*)(Revision*, int);

// The soname of the Ghostscript this system ships, then any.
constexpr const char* libraryNames[] = {"libgs.so.10", "libgs.so.9", "libgs.so"};

// libgs brings the X client libraries in. ThreadSanitizer ends a process that
// unloads a library its suppressions name (libxcb, for the window program),
// so under it the library stays loaded once opened.
#if defined(__SANITIZE_THREAD__)
constexpr int openFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int openFlags = RTLD_NOW | RTLD_LOCAL;
#endif

}  // namespace

GSModule::~GSModule() {
  if (handle_) ::dlclose(handle_);
}

void* GSModule::module() {
  if (!handle_) load();
  return handle_;
}

bool GSModule::load() {
  for (const char* name : libraryNames) {
    void* handle = ::dlopen(name, openFlags);
    if (!handle) continue;
    auto revisionOf = reinterpret_cast<RevisionFunction>(::dlsym(handle, "gsapi_revision"));
    Revision revision{};
    if (revisionOf && revisionOf(&revision, int(sizeof revision)) == 0 &&
        versionOfRevision(revision.revision) >= minimumVersion) {
      handle_ = handle;
      version_ = versionOfRevision(revision.revision);
      return true;
    }
    ::dlclose(handle);
  }
  return false;
}

const QString& consoleProgram() {
  static const QString path = [] {
    GSModule library;
    if (!library.module()) return QString();
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
  }();
  return path;
}

}  // namespace platform::ghostscript
