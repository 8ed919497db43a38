// The program's one exception. Workers catch it and decide the fate of the
// file in work by its flags: timed wait -> waits for the time its action set,
// fail now -> detached from its template and failed without retries,
// neither -> the folder's retry rule, then the failure way.
//
// Its context: `code` is a number of the system's own catalogue (a copy
// engine error, engine/copy/CopyErrors.h, or the id of the dialog control
// that shows the message), never an operating-system error; `systemError`
// is the errno the failure came from (0: none) and `path` the file or folder
// it concerns, where the throw site knows them.
#pragma once

#include "app/Logs.h"
#include "platform/Format.h"

#include <QString>

#include <cerrno>
#include <exception>

class CWException : public std::exception {
 public:
  static constexpr qsizetype maxMessageLength = 4000;

  CWException() = default;
  explicit CWException(QString message, int code = 0);

  bool failNow() const { return failNow_; }
  bool timedWait() const { return timedWait_; }
  const QString& message() const { return message_; }
  int code() const { return code_; }
  int systemError() const { return systemError_; }
  const QString& path() const { return path_; }
  // The message as the operator reads it about `subject` (the file in work):
  // a failure about another file or folder names it, so the operator knows
  // where to act, unless the message names it already.
  QString textAbout(const QString& subject) const;

  CWException& setFailNow(bool failNow = true);
  CWException& setTimedWait(bool timedWait = true);
  CWException& setPath(QString path);
  CWException& setSystemError(int error);

  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  bool failNow_ = false;
  bool timedWait_ = false;
  QString message_;
  int code_ = 0;
  int systemError_ = 0;
  QString path_;
  QByteArray utf8_;
};

namespace cwexception_detail {
QString cut(QString text);
}

// Formats, traces "throwW %s" and throws.
template <class... Args>
[[noreturn]] void throwW(const char* format, const Args&... args) {
  CWException e(cwexception_detail::cut(platform::formatText(format, args...)));
  debugLog("throwW %s", e.message());
  throw e;
}

// As throwW, but the file fails at once: no retry, straight to its fail
// folder. The trace keeps its historical name.
template <class... Args>
[[noreturn]] void throwFail(const char* format, const Args&... args) {
  CWException e(cwexception_detail::cut(platform::formatText(format, args...)));
  e.setFailNow();
  debugLog("throwFW %s", e.message());
  throw e;
}

// As throwW, but the file waits for the time its action set (File::setTimer)
// and the action runs again then.
template <class... Args>
[[noreturn]] void throwTimedWait(const char* format, const Args&... args) {
  CWException e(cwexception_detail::cut(platform::formatText(format, args...)));
  e.setTimedWait();
  debugLog("throwW %s", e.message());
  throw e;
}

// As throwW for a failed file operation: the exception carries `path` and
// the errno of the moment of the call.
template <class... Args>
[[noreturn]] void throwFileError(const QString& path, const char* format, const Args&... args) {
  const int error = errno;
  CWException e(cwexception_detail::cut(platform::formatText(format, args...)));
  e.setPath(path).setSystemError(error);
  debugLog("throwW %s", e.message());
  throw e;
}

// Carries an error number or a dialog control id; no trace line.
[[noreturn]] void throwCode(int code);
template <class... Args>
[[noreturn]] void throwCode(int code, const char* format, const Args&... args) {
  throw CWException(cwexception_detail::cut(platform::formatText(format, args...)), code);
}

// The text of any exception (a CWException's message, else what()).
QString getExceptionText(const std::exception& e);
