// One instance of the Ghostscript library: bound by name from the loaded
// library, initialised with a GSSettings (which runs the whole argument
// vector, the input file included), destroyed with gsapi_exit and
// gsapi_delete_instance. The library allows one instance per process (and
// the one Debian 12 ships crashes on a second one made after the first):
// a second GSAPI made while one exists has no instance, and the program runs
// each render in a helper process of its own (vandrel-gsrender).
//
// What the library writes to its standard output and error is collected per
// instance (the last `outputLimit` bytes) and handed to the output sink.
// One thread drives an instance; `quit` may come from another.
#pragma once

#include "platform/ghostscript/GSModule.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform::ghostscript {

class GSSettings;

class GSAPI : public GSModule {
 public:
  static constexpr qsizetype outputLimit = 64 * 1024;
  // Receives each piece of output; `error` for the error stream.
  using OutputSink = std::function<void(bool error, QByteArrayView text)>;

  explicit GSAPI(OutputSink sink = {});
  ~GSAPI();

  // Prepares the instance (display, standard streams) and runs the arguments.
  void init(GSSettings& settings);
  // False only when the library is loaded, the instance exists, the last
  // result is above -100 and the instance is initialised.
  bool hasFailed() const;
  // Runs PostScript text (length 0: all of it); -1 when the instance failed.
  int runString(const QString& text, int length = 0);
  int lastResult() const { return lastResult_; }
  // Marks the instance as asked to quit; the running call is not interrupted
  // (the library offers no safe way from another thread).
  void quit() { quit_.store(true); }
  bool quitRequested() const { return quit_.load(); }
  // The output of this instance (the last outputLimit bytes).
  QByteArray output() const { return output_; }

 private:
  struct Functions;
  static int readInput(void* handle, char* buffer, int length);
  static int writeOutput(void* handle, const char* text, int length);
  static int writeError(void* handle, const char* text, int length);
  void collect(bool error, const char* text, int length);

  std::atomic<bool> quit_{false};
  void* instance_ = nullptr;
  int lastResult_ = 0;
  int exitCode_ = 0;
  bool initialised_ = false;
  bool ownsInstanceFlag_ = false;
  std::unique_ptr<Functions> functions_;
  OutputSink sink_;
  QByteArray output_;
};

}  // namespace platform::ghostscript
