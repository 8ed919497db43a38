// Text building for the crash handler, where nothing may allocate, lock or
// call stdio: fixed buffers, write(2) and hand-made number formatting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace crash_detail {

// A bounded C string in a fixed buffer; text beyond the capacity is dropped.
template <std::size_t Capacity>
class FixedText {
 public:
  FixedText() { text_[0] = '\0'; }
  FixedText& append(const char* text) {
    while (text && *text && length_ + 1 < Capacity) text_[length_++] = *text++;
    text_[length_] = '\0';
    return *this;
  }
  FixedText& append(char c) {
    const char one[2] = {c, '\0'};
    return append(one);
  }
  // Zero-padded decimal of at least `width` digits.
  FixedText& appendDecimal(std::uint64_t value, int width = 1);
  void clear() {
    length_ = 0;
    text_[0] = '\0';
  }
  const char* c_str() const { return text_; }
  std::size_t size() const { return length_; }

 private:
  char text_[Capacity];
  std::size_t length_ = 0;
};

// Formats `value` into `out` (at least 21 bytes); returns the digit count.
int formatDecimal(std::uint64_t value, int width, char* out);

template <std::size_t Capacity>
FixedText<Capacity>& FixedText<Capacity>::appendDecimal(std::uint64_t value, int width) {
  char digits[24];
  formatDecimal(value, width, digits);
  return append(digits);
}

// Buffered output to a file descriptor through write(2).
class FdWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  ~FdWriter() { flush(); }
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;

  FdWriter& text(const char* text);
  FdWriter& bytes(const char* data, std::size_t size);
  FdWriter& decimal(std::uint64_t value, int width = 1);
  FdWriter& signedDecimal(std::int64_t value);
  // "0x" and 16 hexadecimal digits.
  FdWriter& hex(std::uint64_t value);
  FdWriter& line(const char* text) { return this->text(text).text("\n"); }
  // Copies a whole file (such as /proc/self/maps) into the output.
  FdWriter& fileContent(const char* path);
  void flush();
  // False once any write failed.
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = true;
  std::size_t used_ = 0;
  char buffer_[4096];
};

// The broken-down time of `secondsSinceEpoch` shifted by `offsetSeconds`
// (the local zone's offset, fixed before any crash).
struct CivilTime {
  int year, month, day, hour, minute, second;
};
CivilTime civilTime(std::int64_t secondsSinceEpoch, std::int64_t offsetSeconds);

}  // namespace crash_detail
