// The program's one exception. Workers catch it and decide the fate of the
// file in work by its flags: retry -> timed retry queue, keep -> ready again,
// neither -> the failure way.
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

  bool keep() const { return keep_; }
  bool retry() const { return retry_; }
  const QString& message() const { return message_; }
  int code() const { return code_; }
  int systemError() const { return systemError_; }
  const QString& path() const { return path_; }

  CWException& setKeep(bool keep = true);
  CWException& setRetry(bool retry = true);
  CWException& setPath(QString path);
  CWException& setSystemError(int error);

  // The error-message query: at most size-1 characters; false when size is 0.
  bool getErrorMessage(QString& text, std::size_t size) const;
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  bool keep_ = false;
  bool retry_ = false;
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

// As throwW with the keep flag: the file stays ready for another try.
template <class... Args>
[[noreturn]] void throwFW(const char* format, const Args&... args) {
  CWException e(cwexception_detail::cut(platform::formatText(format, args...)));
  e.setKeep();
  debugLog("throwFW %s", e.message());
  throw e;
}

// As throwW with the retry flag: the file goes to the timed retry queue.
template <class... Args>
[[noreturn]] void throwRW(const char* format, const Args&... args) {
  CWException e(cwexception_detail::cut(platform::formatText(format, args...)));
  e.setRetry();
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
