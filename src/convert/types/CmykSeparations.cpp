/*
 * Finds the spot colour definitions in the raw bytes of a PDF and writes a copy of the file with
 * some of them replaced. load scans the file and fills a list sorted by file position, copyFrom
 * gives an entry the values of its counterpart from another file, and save streams the source with
 * the changed stretches swapped. A replacement has exactly the length of the text it covers, so
 * the byte offsets the PDF keeps of its objects stay right. The source must not change between
 * load and save, since entries hold positions in it.
 */
#include "convert/types/CmykSeparations.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "io/AsideFile.h"
#include "pdf/CPdfReader.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace convert {
namespace {

// The file is scanned in windows of 200,000 bytes; a definition that starts
// in a window has at least the 2,000 bytes behind it in the buffer.
constexpr qint64 windowSize = 200'000;
constexpr qint64 bufferSize = 202'000;
constexpr qint64 copyPiece = 200'000;
// A definition is parsed from its first 999 bytes; an object from its first 10,000.
constexpr qint64 definitionBytes = 999;
// An object whose end lies beyond this many bytes makes load fail.
constexpr qint64 objectBytes = 10'000;
// Real files hold a few dozen definitions; each DeviceN keeps up to 10,000
// bytes, so a hostile file full of them would exhaust memory without a cap.
constexpr std::size_t maxEntries = 20'000;

// `needle` in `text` from `from`; -1 when absent.
qsizetype find(const QByteArray& text, const char* needle, qsizetype from = 0) { return text.indexOf(needle, from); }

// The copy bounds the searches of the parsers. A keyword at the very end of the data can leave a
// count of -1, which becomes an empty copy.
QByteArray copyOf(const char* text, qint64 available) {
  return QByteArray(text, qsizetype(std::clamp<qint64>(available, 0, definitionBytes)));
}

// The numbers of a C1 text: digits and points; any other character ends one.
std::vector<QByteArray> numbersOf(const QByteArray& text) {
  std::vector<QByteArray> numbers;
  QByteArray current;
  // The added blank ends a number that runs to the end of the text; without it the last one would
  // be lost.
  for (const char c : text + ' ') {
    if ((c >= '0' && c <= '9') || c == '.') {
      current += c;
    } else if (!current.isEmpty()) {
      numbers.push_back(current);
      current.clear();
    }
  }
  return numbers;
}

}  // namespace

// Cuts or pads the text to the length of the original. Example: "0 0 0 1" in place of 9 bytes gets
// two blanks behind it. A longer text would lose its end, so values should go from the shorter
// entry to the longer.
void sepEntry::replaceWith(const QByteArray& text) {
  replacement = text.left(qsizetype(length)).leftJustified(qsizetype(length), ' ');
  changed = true;
}

// Compares the parsed numbers, not their spelling: "0.50" equals ".5". An entry of the other kind
// is unequal.
bool separationEntry::equals(const sepEntry& other) const {
  const auto* that = dynamic_cast<const separationEntry*>(&other);
  return that && that->c1 == c1;
}

// The cast throws on an entry of the other kind, so callers must match kinds first.
void separationEntry::copyFrom(const sepEntry& other) {
  const auto& that = dynamic_cast<const separationEntry&>(other);
  replaceWith(that.c1Text);
  // Keeps later calls of equals in step with the new values.
  c1 = that.c1;
}

// Compares the text of the whole tint-transform object byte by byte, so a different spacing
// already counts as a difference.
bool deviceNEntry::equals(const sepEntry& other) const {
  const auto* that = dynamic_cast<const deviceNEntry*>(&other);
  return that && that->content == content;
}

void deviceNEntry::copyFrom(const sepEntry& other) {
  const auto& that = dynamic_cast<const deviceNEntry&>(other);
  replaceWith(that.content);
}

CSeparations::CSeparations() = default;
CSeparations::~CSeparations() = default;

bool CSeparations::anyChanged() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) { return entry->changed; });
}

void CSeparations::load(const QString& path) {
  path_ = path;
  reader_ = std::make_unique<pdf::CPdfReader>(path);
  if (!reader_->status()) {
    debugLog("PDF object index of %s: %s", path, reader_->failure());
    throwFailAt(path, "Vandrel could not process pdf trailer correctly for, %s", path);
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throwFileError(path, "Could not open file %s", path);
  QByteArray buffer(qsizetype(bufferSize), '\0');
  std::int64_t base = 0;
  qint64 n = std::max<qint64>(file.read(buffer.data(), bufferSize), 0);
  while (n > 0) {
    // Definitions are accepted if they start before limit; the bytes behind it are carried to the
    // front of the next window. Example: of 202,000 bytes, 200,000 are searched and 2,000 carried,
    // so a definition starting in the carried part is found once, in the next round.
    const qint64 limit = std::min(n, windowSize);
    const qint64 carry = n - limit;
    const char* data = buffer.constData();
    for (qint64 p = 0; p < limit; ++p) {
      const void* slash = std::memchr(data + p, '/', std::size_t(limit - p));
      if (!slash) break;
      // Jumps to the next slash; the loop's own step then moves past it.
      p = static_cast<const char*>(slash) - data;
      if (n - p >= 12 && std::memcmp(data + p, "/Separation ", 12) == 0) {
        // The name's own slash is skipped with the keyword.
        parseSeparation(data + p + 13, base + p + 13, n - p - 13);
      } else if (n - p >= 9 && std::memcmp(data + p, "/DeviceN ", 9) == 0) {
        // The file is handed over because the values stand in another object, which has to be read
        // from there.
        parseDeviceN(data + p + 9, n - p - 9, file);
      }
    }
    base += limit;
    std::memmove(buffer.data(), data + limit, std::size_t(carry));
    const qint64 got = file.read(buffer.data() + carry, bufferSize - carry);
    if (got < 0) throwAt(path, "Could not open file %s", path);
    n = carry + got;
  }
  // A DeviceN entry is placed at its tint-transform object, not where its keyword was found, so
  // the order of discovery is not the order in the file that save needs.
  std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a->offset < b->offset; });
}

// fileOffset is the file position of text[0], which turns positions in the copy into file
// positions. A definition without a complete C1 entry in the copy fails the whole load.
void CSeparations::parseSeparation(const char* text, std::int64_t fileOffset, std::int64_t available) {
  if (entries_.size() >= maxEntries) throwFailAt(path_, "%s holds more than %i spot colour definitions", path_, int(maxEntries));
  const QByteArray copy = copyOf(text, available);
  auto entry = std::make_unique<separationEntry>();
  entry->kind = sepEntry::separation;
  // The name runs to the slash of the next PDF name, less trailing blanks: "Gold /DeviceCMYK"
  // gives "Gold".
  const qsizetype slash = copy.indexOf('/');
  const QByteArray name = copy.left(slash < 0 ? copy.size() : slash);
  qsizetype nameEnd = name.size();
  while (nameEnd > 0 && std::uint8_t(name.at(nameEnd - 1)) <= 32) --nameEnd;
  entry->name = name.left(nameEnd);
  const qsizetype c1 = find(copy, "/C1 [", nameEnd);
  if (c1 < 0) throwFail("Error reading separation %hs, error finding C1 entry", entry->name);
  const qsizetype start = c1 + 5;
  const qsizetype end = copy.indexOf(']', start);
  if (end < 0) throwFail("Error reading separation %hs, error finding end of C1 entry", entry->name);
  // Offset and length cover the text between the brackets, so the brackets survive a replacement.
  // Example: "0 0.2 0.6 0.1" has length 13.
  entry->offset = fileOffset + start;
  entry->length = end - start;
  entry->c1Text = copy.mid(start, end - start);
  const std::vector<QByteArray> numbers = numbersOf(entry->c1Text);
  if (numbers.size() > 4) throwFail("C1 entry of separation %hs contains too many entries", entry->name);
  if (numbers.size() < 4) throwFail("C1 entry of separation %hs contains too few entries", entry->name);
  for (std::size_t i = 0; i < 4; ++i) entry->c1[i] = numbers[i].toDouble();
  entries_.push_back(std::move(entry));
}

// Takes the whole list between the brackets as the name, then follows the object number behind
// /DeviceCMYK to the tint transform, whose text becomes the content of the entry.
void CSeparations::parseDeviceN(const char* text, std::int64_t available, QFile& file) {
  if (entries_.size() >= maxEntries) throwFailAt(path_, "%s holds more than %i spot colour definitions", path_, int(maxEntries));
  const QByteArray copy = copyOf(text, available);
  auto entry = std::make_unique<deviceNEntry>();
  entry->kind = sepEntry::deviceN;
  const qsizetype open = copy.indexOf('[');
  const qsizetype close = open < 0 ? -1 : copy.indexOf(']', open);
  if (close < 0) throwFail("Error reading name for /DeviceN");
  entry->name = copy.mid(open + 1, close - open - 1);
  const qsizetype cmyk = find(copy, "/DeviceCMYK", open);
  if (cmyk < 0) throwFail("Could not find /DeviceCMYK in %hs", entry->name);
  qsizetype at = cmyk + 11;
  while (at < copy.size() && std::uint8_t(copy.at(at)) <= 32) ++at;
  qint64 number = 0;
  // The bound ends the loop before a long run of digits could overflow the 64-bit number.
  while (at < copy.size() && copy.at(at) >= '0' && copy.at(at) <= '9' && number < 0x7FFFFFFF) {
    number = number * 10 + (copy.at(at++) - '0');
  }
  // An inline tint transform (a dictionary, not a reference) names no object.
  if (number <= 0) throwFail("Error reading objectnum (%i) for /DeviceCMYK in %hs", int(number), entry->name);
  entry->objectNumber = int(number);
  const pdf::pdfObjectEntry* object = reader_->entry(std::uint32_t(number));
  if (!object) throwFail("Vandrel could not find object %i in %s", int(number), path_);

  // load reads its next window through this same file, so its position must be put back.
  const qint64 resume = file.pos();
  if (!file.seek(object->offset)) throwAt(path_, "Could not open file %s", path_);
  QByteArray buffer = file.read(objectBytes);
  if (!file.seek(resume)) throwAt(path_, "Could not open file %s", path_);
  // The entry begins behind the "obj" line and ends with the "endobj" line. The object's own
  // number stays outside it, so the content can stand under a different number in the other file.
  const qsizetype obj = find(buffer, "obj");
  if (obj < 0) throwFail("Vandrel PDF error");
  qsizetype start = obj + 3;
  entry->lineEndLength = buffer.mid(start, 2) == "\r\n" ? 2 : 1;
  start += entry->lineEndLength;
  const char* lineEnd = entry->lineEndLength == 2 ? "\r\n" : "\n";
  const qsizetype endobj = find(buffer, QByteArray("endobj") + lineEnd, start);
  if (endobj < 0) throwFail("Vandrel PDF error");
  const qsizetype end = endobj + 6 + entry->lineEndLength;
  buffer.truncate(end);

  // An indirect stream length becomes a number: the copied object no longer
  // depends on a length object of the file it came from.
  const qsizetype length = find(buffer, "/Length", start);
  if (length >= 0) {
    qsizetype after = length + 7;
    // Digits and blanks are skipped to tell "/Length 15 0 R" from a direct "/Length 120", which
    // stops at another character and is left alone.
    while (after < end && ((buffer.at(after) >= '0' && buffer.at(after) <= '9') || std::uint8_t(buffer.at(after)) <= 32)) {
      ++after;
    }
    if (after < end && buffer.at(after) == 'R') {
      const qsizetype blanksFrom = length + 7;
      // The reference is blanked and then partly overwritten, so the buffer keeps its size and the
      // positions found so far stay valid.
      std::fill(buffer.begin() + blanksFrom, buffer.begin() + after + 1, ' ');
      const qsizetype stream = find(buffer, QByteArray("stream") + lineEnd, start);
      if (stream < 0) throwFail("Vandrel PDF error");
      const qsizetype dataStart = stream + 6 + entry->lineEndLength;
      const qsizetype endstream = find(buffer, QByteArray("endstream") + lineEnd, dataStart);
      if (endstream < 0) throwFail("Vandrel PDF error");
      const qsizetype behind = endstream + 9 + entry->lineEndLength;
      // Leaves the stream data without the line end before "endstream". Example with one-byte line
      // ends: data from 100 and "endstream" at 221 put behind at 231, and 231 - 100 - 2 - 9 is
      // 120.
      const QByteArray value = " " + QByteArray::number(behind - dataStart - 2 * entry->lineEndLength - 9);
      buffer.replace(blanksFrom, value.size(), value);
    }
  }
  entry->offset = object->offset + start;
  entry->content = buffer.mid(start);
  entry->length = entry->content.size();
  entries_.push_back(std::move(entry));
}

// Walks the changed entries in file order, copying the untouched bytes between them. With no
// change it copies the whole file.
void CSeparations::save(const QString& target) const {
  QFile source(path_);
  if (!source.open(QIODevice::ReadOnly)) throwAt(path_, "Could not open source file %s when trying to save %s", path_, target);
  io::AsideFile out(target, io::deliveryMode());
  if (!out.valid()) throwAt(target, "Could not open target file %s", target);
  const auto copyBytes = [&](qint64 count) {
    while (count > 0) {
      const QByteArray piece = source.read(std::min(count, copyPiece));
      // An empty read while bytes are still due means the source ended early, which fails the
      // save.
      if (piece.isEmpty() || !out.write(piece)) throwAt(target, "Could not open target file %s", target);
      count -= piece.size();
    }
  };
  // The source position up to which the output is complete. It equals the output position, because
  // replacements keep their length.
  std::int64_t written = 0;
  const sepEntry* last = nullptr;
  for (const auto& entry : entries_) {
    if (!entry->changed) continue;
    if (entry->offset < written) {
      // Two definitions naming one tint-transform object: the shared text is
      // written once when both received the same; anything else cannot be saved.
      if (last && last->offset == entry->offset && last->replacement == entry->replacement) continue;
      throwFailAt(path_, "Overlapping colour definitions in %s cannot both be changed", path_);
    }
    copyBytes(entry->offset - written);
    // Example: an entry at 500 of length 13 is written after bytes 0 to 499, and the source goes
    // on at 513, past the old text.
    if (!source.seek(entry->offset + entry->length) || !out.write(entry->replacement)) {
      throwAt(target, "Could not open target file %s", target);
    }
    written = entry->offset + entry->length;
    last = entry.get();
  }
  copyBytes(source.size() - written);
  if (!out.finish(true)) throwAt(target, "Could not open target file %s", target);
}

}  // namespace convert
