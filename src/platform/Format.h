// printf-style formatting with type safety: the system's messages are printf
// formats ("Error %i : %s"), but arguments are checked at run time by fmt and
// QString arguments are passed as UTF-8. A format error never throws: the raw
// format is returned with a marker, because logging must not fail.
// `formatUtf8` gives the bytes, for writers of UTF-8 files such as the trace,
// which would otherwise convert every line to UTF-16 and back.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <fmt/printf.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace platform {
namespace detail {

// A text's UTF-8 bytes for the one formatting call they are made for. An
// ASCII text that fits (nearly every name and path in a trace line) is
// narrowed into room on the stack; any other goes through QString::toUtf8,
// so the bytes are the same either way. A trace line has several texts, and
// a heap block for each was a good part of the line's cost.
class Utf8Bytes {
 public:
  explicit Utf8Bytes(QStringView text) { add(text); }
  Utf8Bytes(QStringView first, QStringView second) {
    add(first);
    add(second);
  }
  Utf8Bytes(const Utf8Bytes&) = delete;
  Utf8Bytes& operator=(const Utf8Bytes&) = delete;

  std::string_view view() const {
    return converted_ ? std::string_view(bytes_.constData(), static_cast<std::size_t>(bytes_.size()))
                      : std::string_view(room_, static_cast<std::size_t>(used_));
  }

 private:
  void add(QStringView text);

  static constexpr qsizetype roomSize = 240;
  char room_[roomSize];
  qsizetype used_ = 0;
  bool converted_ = false;
  QByteArray bytes_;
};

// A text kept in two parts (a file's paths: folder and name) that says so
// prints as the two, without joining them first.
template <class T>
concept FolderAndName = T::formatsAsFolderAndName && requires(const T& value) {
  QStringView(value.folder());
  QStringView(value.name());
};

// Types that give their text (a file's texts, paths and hash) print as it.
template <class T>
decltype(auto) formatArg(const T& value) {
  if constexpr (std::is_base_of_v<QString, T>) {
    return Utf8Bytes(value);
  } else if constexpr (FolderAndName<T>) {
    return Utf8Bytes(value.folder(), value.name());
  } else if constexpr (requires { value.toStdString(); }) {
    return value.toStdString();
  } else {
    return (value);
  }
}
inline const QByteArray& formatArg(const QByteArray& bytes) { return bytes; }

// Bytes go to fmt as a view; they live until the end of the formatting call.
inline std::string_view formatView(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}
inline std::string_view formatView(const Utf8Bytes& bytes) { return bytes.view(); }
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
