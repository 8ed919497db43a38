// The throw functions for a failure that concerns one file or folder: as
// throwW and throwFail, and the exception carries the path
// (CWException::path), so whoever catches it knows what failed without
// reading the text. For a failed call of the system, throwFileError also
// keeps its errno.
#pragma once

#include "app/CWException.h"

template <class... Args>
[[noreturn]] void throwAt(const QString& path, const char* format, const Args&... args) {
  CWException e(cwexception_detail::cut(platform::formatText(format, args...)));
  e.setPath(path);
  debugLog("throwW %s", e.message());
  throw e;
}

template <class... Args>
[[noreturn]] void throwFailAt(const QString& path, const char* format, const Args&... args) {
  CWException e(cwexception_detail::cut(platform::formatText(format, args...)));
  e.setFailNow().setPath(path);
  debugLog("throwFW %s", e.message());
  throw e;
}
