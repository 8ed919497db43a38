/*
 * Runs one Ghostscript instance through functions looked up by name at run time. The constructor
 * claims the process-wide flag, loads the library, binds its entry points and creates the
 * instance; a step that fails leaves instance_ null, which makes init do nothing and hasFailed
 * true. init registers the callbacks before it runs the arguments, because output and pages arrive
 * during that run. The library hands this object back to the stream callbacks, which pass the text
 * on to sink_.
 */
#include "platform/ghostscript/GSAPI.h"

#include "platform/ghostscript/GSCallback.h"
#include "platform/ghostscript/GSSettings.h"

#include <ghostscript/gdevdsp.h>

#include <dlfcn.h>

#include <atomic>

namespace platform::ghostscript {

namespace {
// The library allows one instance per process.
std::atomic<bool> instanceExists{false};
}  // namespace

// The thirteen functions of the library's interface, in binding order.
struct GSAPI::Functions {
  int (*newInstance)(void**, void*);
  void (*deleteInstance)(void*);
  int (*setStdio)(void*, int (*)(void*, char*, int), int (*)(void*, const char*, int), int (*)(void*, const char*, int));
  int (*setPoll)(void*, int (*)(void*));
  int (*setDisplayCallback)(void*, display_callback*);
  int (*initWithArgs)(void*, int, char**);
  int (*runStringBegin)(void*, int, int*);
  int (*runStringContinue)(void*, const char*, unsigned, int, int*);
  int (*runStringEnd)(void*, int, int*);
  int (*runStringWithLength)(void*, const char*, unsigned, int, int*);
  int (*runString)(void*, const char*, int, int*);
  int (*runFile)(void*, const char*, int, int*);
  int (*exit)(void*);
};

namespace {

// F is deduced from the field, so the signature declared there must match the library's function:
// the cast checks nothing.
template <typename F>
bool bind(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace

GSAPI::GSAPI(OutputSink sink) : sink_(std::move(sink)) {
  bool expected = false;
  // The exchange succeeds for one object at a time. A second one returns here with
  // ownsInstanceFlag_ false, so its destructor does not release the flag the first one holds.
  if (!instanceExists.compare_exchange_strong(expected, true)) return;
  ownsInstanceFlag_ = true;
  void* library = module();
  if (!library) return;
  auto functions = std::make_unique<Functions>();
  Functions& f = *functions;
  if (!bind(library, "gsapi_new_instance", f.newInstance) || !bind(library, "gsapi_delete_instance", f.deleteInstance) ||
      !bind(library, "gsapi_set_stdio", f.setStdio) || !bind(library, "gsapi_set_poll", f.setPoll) ||
      !bind(library, "gsapi_set_display_callback", f.setDisplayCallback) ||
      !bind(library, "gsapi_init_with_args", f.initWithArgs) ||
      !bind(library, "gsapi_run_string_begin", f.runStringBegin) ||
      !bind(library, "gsapi_run_string_continue", f.runStringContinue) ||
      !bind(library, "gsapi_run_string_end", f.runStringEnd) ||
      !bind(library, "gsapi_run_string_with_length", f.runStringWithLength) ||
      !bind(library, "gsapi_run_string", f.runString) || !bind(library, "gsapi_run_file", f.runFile) ||
      !bind(library, "gsapi_exit", f.exit)) {
    // The table is still local here, so a library that lacks one of the names leaves functions_
    // and instance_ null.
    return;
  }
  functions_ = std::move(functions);
  // The caller handle the stream callbacks receive is this object.
  if (functions_->newInstance(&instance_, this) != 0) instance_ = nullptr;
}

GSAPI::~GSAPI() {
  // The instance has to end here, before the base class destructor closes the library these
  // pointers lead into.
  if (instance_) {
    if (argumentsRun_) functions_->exit(instance_);
    functions_->deleteInstance(instance_);
  }
  if (ownsInstanceFlag_) instanceExists.store(false);
}

void GSAPI::init(GSSettings& settings) {
  if (!instance_) return;
  if (settings.hasDisplay()) {
    lastResult_ = functions_->setDisplayCallback(instance_, GSCallback::callbackTable());
    if (lastResult_ != 0) return;
  }
  lastResult_ = functions_->setStdio(instance_, readInput, writeOutput, writeError);
  if (lastResult_ != 0) return;
  lastResult_ = functions_->initWithArgs(instance_, settings.count(), settings.build());
  // A failed run has set up the interpreter too: only gsapi_exit frees it.
  argumentsRun_ = true;
  initialised_ = lastResult_ == 0;
}

// The last result alone does not tell: it starts at 0, so an object whose init never ran is caught
// by initialised_.
bool GSAPI::hasFailed() const { return !isLoaded() || !instance_ || lastResult_ <= -100 || !initialised_; }

// A service has no console: the library's reads end at once.
int GSAPI::readInput(void*, char*, int) { return 0; }

// Returning the full length reports all of the text as taken, even when there is no sink.
int GSAPI::writeOutput(void* handle, const char* text, int length) {
  static_cast<GSAPI*>(handle)->collect(false, text, length);
  return length;
}

int GSAPI::writeError(void* handle, const char* text, int length) {
  static_cast<GSAPI*>(handle)->collect(true, text, length);
  return length;
}

void GSAPI::collect(bool error, const char* text, int length) {
  if (length > 0 && sink_) sink_(error, QByteArrayView(text, length));
}

}  // namespace platform::ghostscript
