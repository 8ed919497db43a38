/*
 * Formats text, numbers and dates using only stack arrays and a member buffer, with output going
 * through write(2). The writer's formatting methods all end in bytes(), which collects data in
 * buffer_ and calls flush() when it is full; what remains goes out at an explicit flush or in the
 * destructor. civilTime() stands apart and needs no time zone lookup.
 */
#include "app/crash/SignalSafeText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace crash_detail {

// Digits are produced lowest first, then copied out reversed; 7 with width 2 gives "07". The do
// loop makes zero yield one digit. The cap of 20 fits the largest 64-bit value and also limits the
// padding, whatever `width` asks.
int formatDecimal(std::uint64_t value, int width, char* out) {
  char reversed[24];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < 20);
  while (count < width && count < 20) reversed[count++] = '0';
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  out[count] = '\0';
  return count;
}

FdWriter& FdWriter::bytes(const char* data, std::size_t size) {
  while (size > 0) {
    // flush() empties the buffer even when the write fails, so there is room afterwards and the
    // loop always advances.
    if (used_ == sizeof buffer_) flush();
    const std::size_t room = sizeof buffer_ - used_;
    const std::size_t take = size < room ? size : room;
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
  }
  return *this;
}

FdWriter& FdWriter::text(const char* text) { return text ? bytes(text, std::strlen(text)) : *this; }

FdWriter& FdWriter::decimal(std::uint64_t value, int width) {
  char digits[24];
  const int count = formatDecimal(value, width, digits);
  return bytes(digits, static_cast<std::size_t>(count));
}

FdWriter& FdWriter::signedDecimal(std::int64_t value) {
  if (value < 0) {
    text("-");
    // Adding one before negating avoids overflow at the smallest int64: -5 becomes -(-4) + 1 = 5.
    return decimal(static_cast<std::uint64_t>(-(value + 1)) + 1);
  }
  return decimal(static_cast<std::uint64_t>(value));
}

FdWriter& FdWriter::hex(std::uint64_t value) {
  static constexpr char digits[] = "0123456789abcdef";
  char out[18] = {'0', 'x'};
  for (int i = 0; i < 16; ++i) out[17 - i] = digits[(value >> (4 * i)) & 0xF];
  return bytes(out, sizeof out);
}

FdWriter& FdWriter::fileContent(const char* path) {
  const int in = ::open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return text("(cannot open ").text(path).text(")\n");
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes(chunk, static_cast<std::size_t>(got));
  }
  ::close(in);
  return *this;
}

void FdWriter::flush() {
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t wrote = ::write(fd_, buffer_ + done, used_ - done);
    if (wrote < 0 && errno == EINTR) continue;
    // The unwritten rest is dropped and ok_ stays false from here on, though later flushes still
    // try to write.
    if (wrote <= 0) {
      ok_ = false;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  used_ = 0;
}

CivilTime civilTime(std::int64_t secondsSinceEpoch, std::int64_t offsetSeconds) {
  const std::int64_t local = secondsSinceEpoch + offsetSeconds;
  std::int64_t days = local / 86400;
  std::int64_t rest = local % 86400;
  // Division truncates towards zero, so times before 1970 need a borrow: -1 gives day -1,
  // 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
  days += 719468;
  // Years start in March here, putting the leap day last; an era is 400 years.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Month 0 is March. Day 0 of 1970 has dayOfYear 306, hence monthIndex 10: January 1, with the
  // year raised by one.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {
      year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)};
}

}  // namespace crash_detail
