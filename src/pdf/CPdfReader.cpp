#include "pdf/CPdfReader.h"

#include <QBuffer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace pdf {

namespace {

// "startxref" and its number stand in the file's last kilobyte.
constexpr qint64 tailWindow = 1024;
// No line or trailer dictionary of a table is longer; longer text is a broken file.
constexpr qsizetype maxLine = 640'000;
constexpr qint64 maxOffsetDigits = 15;
constexpr std::uint32_t maxObjectNumber = 0x7FFFFFFF;

// Closes the file read through a QFile: the descriptor stays ours to close
// (Qt's closes are out of the thread sanitizer's sight).
struct OwnedDescriptor {
  int fd;
  explicit OwnedDescriptor(int descriptor) : fd(descriptor) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool isBlank(int c) { return c >= 0 && c <= 32; }
bool isDelimiter(int c) { return isBlank(c) || std::strchr("()<>[]{}/%", c) != nullptr; }

// Reads a non-negative decimal at `at` (after blanks); -1 when there is none.
qint64 decimalAt(const QByteArray& text, qsizetype& at) {
  while (at < text.size() && isBlank(text.at(at))) ++at;
  qint64 value = 0;
  qsizetype digits = 0;
  while (at < text.size() && text.at(at) >= '0' && text.at(at) <= '9') {
    if (++digits > maxOffsetDigits) return -1;
    value = value * 10 + (text.at(at++) - '0');
  }
  return digits ? value : -1;
}

}  // namespace

// The file's bytes from an offset on, buffered, with lines as the tables
// hold them: CR, LF or CR LF end a line (writers end entries with any of
// them, including a blank + CR), blanks around a line are dropped.
class XrefInput {
 public:
  explicit XrefInput(QIODevice& device) : device_(device) {}
  qint64 size() const { return device_.size(); }
  bool seek(qint64 offset) {
    buffer_.clear();
    at_ = 0;
    base_ = offset;
    return offset >= 0 && offset <= device_.size() && device_.seek(offset);
  }
  qint64 position() const { return base_ + at_; }
  int peek() {
    if (at_ == buffer_.size() && !fill()) return -1;
    return static_cast<unsigned char>(buffer_.at(at_));
  }
  int get() {
    const int c = peek();
    if (c >= 0) ++at_;
    return c;
  }
  // The next non-empty line and its offset; false at the end of the file.
  bool readLine(QByteArray& line, qint64& start) {
    line.clear();
    int c = get();
    while (isBlank(c)) c = get();
    if (c < 0) return false;
    start = position() - 1;
    while (c >= 0 && c != '\n' && c != '\r' && line.size() < maxLine) {
      line += char(c);
      c = get();
    }
    while (!line.isEmpty() && isBlank(line.back())) line.chop(1);
    return true;
  }

 private:
  bool fill() {
    base_ += buffer_.size();
    at_ = 0;
    buffer_ = device_.read(64 * 1024);
    return !buffer_.isEmpty();
  }

  QIODevice& device_;
  QByteArray buffer_;
  qsizetype at_ = 0;
  qint64 base_ = 0;
};

namespace {

// Skips a literal string whose "(" was read (nested brackets, escapes).
bool skipLiteralString(XrefInput& input) {
  int depth = 1;
  for (qsizetype read = 0; read < maxLine; ++read) {
    const int c = input.get();
    if (c < 0) return false;
    if (c == '\\') {
      input.get();
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return true;
    }
  }
  return false;
}

struct TrailerKeys {
  qint64 previous = -1;
  bool hasStreamTable = false;
};

// Reads a trailer dictionary whose "<<" was read up to its matching ">>":
// the "/Prev" and "/XRefStm" of its top level. False on a broken dictionary.
bool readTrailer(XrefInput& input, TrailerKeys& keys, QString& problem) {
  int depth = 1;
  const qint64 start = input.position();
  while (input.position() - start < maxLine) {
    const int c = input.get();
    if (c < 0) break;
    if (c == '(') {
      if (!skipLiteralString(input)) break;
    } else if (c == '%') {
      while (input.peek() >= 0 && input.peek() != '\n' && input.peek() != '\r') input.get();
    } else if (c == '<' && input.peek() == '<') {
      input.get();
      ++depth;
    } else if (c == '<') {
      // A hex string: its ">" is not half of a dictionary's end.
      while (input.peek() >= 0 && input.peek() != '>') input.get();
      input.get();
    } else if (c == '>' && input.peek() == '>') {
      input.get();
      if (--depth == 0) return true;
    } else if (c == '/') {
      QByteArray name;
      while (!isDelimiter(input.peek()) && name.size() < 64) name += char(input.get());
      if (depth != 1) continue;
      if (name == "XRefStm") keys.hasStreamTable = true;
      if (name != "Prev") continue;
      QByteArray number;
      while (isBlank(input.peek())) input.get();
      while (input.peek() >= '0' && input.peek() <= '9' && number.size() <= maxOffsetDigits) number += char(input.get());
      qsizetype at = 0;
      keys.previous = decimalAt(number, at);
      if (keys.previous < 1) {
        problem = QStringLiteral("a /Prev that is not an offset above 0");
        return false;
      }
    }
  }
  problem = QStringLiteral("a trailer dictionary without its end");
  return false;
}

}  // namespace

CPdfReader::CPdfReader(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // A regular file only: no symbolic link, and no FIFO that would block.
  const OwnedDescriptor descriptor(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (descriptor.fd < 0) {
    fail(QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return;
  }
  struct stat st {};
  QFile file;
  if (::fstat(descriptor.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      !file.open(descriptor.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
    fail(QStringLiteral("%1 is not a regular file").arg(path));
    return;
  }
  read(file);
}

CPdfReader CPdfReader::fromBytes(const QByteArray& bytes) {
  CPdfReader reader;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  reader.read(buffer);
  return reader;
}

const pdfObjectEntry* CPdfReader::entry(std::uint32_t objectNumber) const {
  const auto found = index_.find(objectNumber);
  return found == index_.end() ? nullptr : &found->second;
}

bool CPdfReader::fail(const QString& reason) {
  status_ = false;
  failure_ = reason;
  index_.clear();
  return false;
}

void CPdfReader::read(QIODevice& file) {
  const qint64 size = file.size();
  // The newest section is named by the last "startxref": an update appended
  // to a small file leaves the older one in the same kilobyte.
  if (!file.seek(std::max<qint64>(0, size - tailWindow))) {
    fail(QStringLiteral("the file cannot be read"));
    return;
  }
  const QByteArray tail = file.read(tailWindow);
  const qsizetype keyword = tail.lastIndexOf("startxref");
  if (keyword < 0) {
    fail(QStringLiteral("no startxref in the last 1,024 bytes"));
    return;
  }
  qsizetype at = keyword + 9;
  qint64 next = decimalAt(tail, at);
  if (next < 0 || next >= size) {
    fail(QStringLiteral("startxref names no offset inside the file"));
    return;
  }
  XrefInput input(file);
  std::set<qint64> visited;
  // A /Prev that names a section already read closes a cycle: the chain is
  // complete then, since every section on it was read.
  while (next >= 0 && visited.insert(next).second) {
    qint64 previous = -1;
    if (!parseXref(input, next, previous)) return;
    next = previous;
  }
  // Free entries of newer sections hid older in-use ones; they index nothing.
  std::erase_if(index_, [](const auto& item) { return item.second.offset < 0; });
  status_ = true;
}

bool CPdfReader::parseXref(XrefInput& input, qint64 offset, qint64& previous) {
  const auto where = [&](const char* what) { return QStringLiteral("%1 at offset %2").arg(QLatin1String(what)).arg(offset); };
  QByteArray line;
  qint64 lineStart = 0;
  if (!input.seek(offset) || !input.readLine(line, lineStart)) return fail(where("no cross-reference table"));
  if (!line.startsWith("xref")) {
    if (line.contains("obj")) {
      return fail(where("a cross-reference stream (only classic tables can be indexed)"));
    }
    return fail(where("no \"xref\""));
  }
  line.remove(0, 4);
  if (line.trimmed().isEmpty() && !input.readLine(line, lineStart)) return fail(where("a table without trailer"));
  std::uint32_t number = 0;
  std::uint32_t remaining = 0;
  qsizetype trailerAt = -1;
  for (;;) {
    if ((trailerAt = line.indexOf("trailer")) >= 0) break;
    qsizetype at = 0;
    if (remaining > 0) {
      const qint64 objectOffset = decimalAt(line, at);
      const qint64 generation = decimalAt(line, at);
      while (at < line.size() && isBlank(line.at(at))) ++at;
      const char type = at < line.size() ? line.at(at) : '\0';
      if (objectOffset < 0 || generation < 0 || generation > 0xFFFF || (type != 'n' && type != 'f')) {
        return fail(where("a malformed entry in the table"));
      }
      if (type == 'n' && objectOffset >= input.size()) return fail(where("an entry beyond the end of the file in the table"));
      // The newest section is read first; its entries (free ones too) win.
      pdfObjectEntry entry;
      entry.offset = type == 'n' ? objectOffset : -1;
      entry.generation = std::uint16_t(generation);
      entry.objectNumber = std::int32_t(number);
      index_.try_emplace(number, entry);
      ++number;
      --remaining;
    } else {
      const qint64 first = decimalAt(line, at);
      const qint64 count = decimalAt(line, at);
      while (at < line.size() && isBlank(line.at(at))) ++at;
      if (first < 0 || count < 0 || at != line.size() || first + count > qint64(maxObjectNumber) + 1) {
        return fail(where("a malformed subsection header in the table"));
      }
      number = std::uint32_t(first);
      remaining = std::uint32_t(count);
      objectCount_ = std::max(objectCount_, std::uint32_t(first + count));
    }
    if (!input.readLine(line, lineStart)) return fail(where("a table without trailer"));
  }
  // "trailer" and "<<" share a line or not, as writers choose.
  if (!input.seek(lineStart + trailerAt + 7)) return fail(where("a table without trailer"));
  while (isBlank(input.peek())) input.get();
  if (input.get() != '<' || input.get() != '<') return fail(where("no dictionary after the trailer"));
  TrailerKeys keys;
  QString problem;
  if (!readTrailer(input, keys, problem)) return fail(where(qPrintable(problem)));
  if (keys.hasStreamTable) return fail(where("a table with a cross-reference stream beside it (/XRefStm)"));
  if (keys.previous >= input.size()) return fail(where("a /Prev beyond the end of the file"));
  previous = keys.previous;
  return true;
}

}  // namespace pdf
