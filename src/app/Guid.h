// A 16-byte GUID in the Windows layout (u32, u16, u16, 8 bytes), the
// identity of files, folders and requests. Text form: 36 lower-case
// hexadecimal digits in groups 8-4-4-4-12, no braces.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

class CGuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  CGuid() = default;
  explicit CGuid(const Bytes& bytes) : bytes_(bytes) {}

  // A new random GUID (version 4).
  static CGuid create();
  // The 36-character form only; a zero GUID and false otherwise.
  bool assignString(QStringView text);
  // The 36-character form or the 38-character braced form; false for any
  // other text (callers read false as "no GUID").
  bool parse(QStringView text);
  static CGuid fromString(QStringView text);

  QString toString() const;
  bool isNull() const { return bytes_ == Bytes{}; }
  const Bytes& bytes() const { return bytes_; }

  friend bool operator==(const CGuid&, const CGuid&) = default;
  friend auto operator<=>(const CGuid&, const CGuid&) = default;

 private:
  Bytes bytes_{};
};
