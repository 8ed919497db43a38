// printf-style formatting with type safety: the system's messages are printf
// formats ("Error %i : %s"), but arguments are checked at run time by fmt and
// QString arguments are passed as UTF-8. A format error never throws: the raw
// format is returned with a marker, because logging must not fail.
#pragma once

#include <QByteArray>
#include <QString>
#include <fmt/printf.h>

#include <string>

namespace platform {
namespace detail {

// Types that give their text (a file's texts, paths and hash) print as it.
template <class T>
decltype(auto) formatArg(const T& value) {
  if constexpr (requires { value.toStdString(); }) {
    return value.toStdString();
  } else {
    return (value);
  }
}
inline std::string formatArg(const QString& text) { return text.toStdString(); }
inline std::string formatArg(const QByteArray& bytes) { return bytes.toStdString(); }

QString formatFailed(const char* format, const char* why);

}  // namespace detail

template <class... Args>
QString formatText(const char* format, const Args&... args) {
  try {
    return QString::fromStdString(fmt::sprintf(format, detail::formatArg(args)...));
  } catch (const std::exception& e) {
    return detail::formatFailed(format, e.what());
  }
}

}  // namespace platform
