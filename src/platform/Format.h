// printf-style formatting with type safety: the system's messages are printf
// formats ("Error %i : %s"), but arguments are checked at run time by fmt and
// QString arguments are passed as UTF-8. A format error never throws: the raw
// format is returned with a marker, because logging must not fail.
// `formatUtf8` gives the bytes, for writers of UTF-8 files such as the trace,
// which would otherwise convert every line to UTF-16 and back.
#pragma once

#include <QByteArray>
#include <QString>
#include <fmt/printf.h>

#include <string>
#include <string_view>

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
inline QByteArray formatArg(const QString& text) { return text.toUtf8(); }
inline const QByteArray& formatArg(const QByteArray& bytes) { return bytes; }

// Bytes go to fmt as a view; they live until the end of the formatting call.
inline std::string_view formatView(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}
template <class T>
const T& formatView(const T& value) {
  return value;
}

std::string formatFailed(const char* format, const char* why);

}  // namespace detail

template <class... Args>
std::string formatUtf8(const char* format, const Args&... args) {
  try {
    return fmt::sprintf(format, detail::formatView(detail::formatArg(args))...);
  } catch (const std::exception& e) {
    return detail::formatFailed(format, e.what());
  }
}

template <class... Args>
QString formatText(const char* format, const Args&... args) {
  return QString::fromStdString(formatUtf8(format, args...));
}

}  // namespace platform
