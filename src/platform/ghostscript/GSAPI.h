// One instance of the Ghostscript library: bound by name from the loaded
// library, initialised with a GSSettings (which runs the whole argument
// vector, the input file included), destroyed with gsapi_exit and
// gsapi_delete_instance. The library allows one instance per process (and
// the one Debian 12 ships crashes on a second one made after the first):
// a second GSAPI made while one exists has no instance, and the program runs
// each render in a helper process of its own (vandrel-gsrender).
//
// What the library writes to its standard output and error goes to the
// output sink. One thread drives an instance. String runs and a quit from
// another thread are not offered: a render runs the whole file from the
// arguments, and a stop ends the helper process (docs/render.md).
#pragma once

#include "platform/ghostscript/GSModule.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform::ghostscript {

class GSSettings;

class GSAPI : public GSModule {
 public:
  // Receives each piece of output; `error` for the error stream.
  using OutputSink = std::function<void(bool error, QByteArrayView text)>;

  explicit GSAPI(OutputSink sink = {});
  ~GSAPI();

  // Prepares the instance (display, standard streams) and runs the arguments.
  void init(GSSettings& settings);
  // False only when the library is loaded, the instance exists, the last
  // result is above -100 and the instance is initialised.
  bool hasFailed() const;
  int lastResult() const { return lastResult_; }

 private:
  struct Functions;
  static int readInput(void* handle, char* buffer, int length);
  static int writeOutput(void* handle, const char* text, int length);
  static int writeError(void* handle, const char* text, int length);
  void collect(bool error, const char* text, int length);

  void* instance_ = nullptr;
  int lastResult_ = 0;
  bool initialised_ = false;
  bool argumentsRun_ = false;  // gsapi_exit is due, whatever init_with_args returned
  bool ownsInstanceFlag_ = false;
  std::unique_ptr<Functions> functions_;
  OutputSink sink_;
};

}  // namespace platform::ghostscript
