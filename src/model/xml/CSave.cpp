/*
 * Builds entry-per-line text in memory and saves it, and reads such files back line by line. On
 * saving, the text becomes UTF-8 bytes with a digest, an optional backup is made and the new file
 * replaces the old. On loading, the whole file goes into the same byte buffer, and a bare number
 * on the first line selects UTF-8 over Latin-1. Lines and fields are views into shared buffers, so
 * they must not be kept past the next readLine, load or save.
 */
#include "model/xml/CSave.h"

#include "app/cipher/Md5Crc.h"

#include "app/Logs.h"
#include "app/MessageBox.h"
#include "io/AsideFile.h"
#include "model/xml/XmlText.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <limits>
#include <optional>
#include <typeinfo>

#include <unistd.h>

namespace {

constexpr QStringView emptyField;

qsizetype lineEnd(const QByteArray& bytes, qsizetype from) {
  for (qsizetype i = from; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') return i;
  }
  return bytes.size();
}

// Takes a whole run of line ends, so CR LF counts as one and empty lines vanish.
qsizetype skipLineEnds(const QByteArray& bytes, qsizetype from) {
  while (from < bytes.size() && (bytes[from] == '\r' || bytes[from] == '\n')) ++from;
  return from;
}

// At most ten digits and nothing else; a first line like `12 a` is data.
bool isEntryCount(QByteArrayView line) {
  if (line.isEmpty() || line.size() > 10) return false;
  return std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The leading number of a field, read as the C library's atoi family does:
// blanks, a sign, digits; anything after them is ignored. Nothing when the
// digits do not fit 64 bits.
std::optional<quint64> leadingNumber(QStringView text, bool* negative) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  *negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    *negative = text[i] == QLatin1Char('-');
    ++i;
  }
  quint64 value = 0;
  constexpr quint64 largest = std::numeric_limits<quint64>::max();
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    const unsigned digit = text[i].unicode() - '0';
    // Tested before multiplying, so the value cannot wrap: with 18446744073709551615 as the limit,
    // 1844674407370955161 may take a 5 but not a 6.
    if (value > (largest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Text without digits ends here with 0, not with nothing.
  return value;
}

}  // namespace

CSave::CSave() { text_.reserve(initialCapacity); }

void CSave::reset(qsizetype minimumCapacity, bool noCountLine) {
  text_.resize(0);
  text_.reserve(std::max(minimumCapacity, initialCapacity));
  digest_.clear();
  entryCount_ = 0;
  noCountLine_ = noCountLine;
}

void CSave::addAttribute(QStringView name, QStringView value) {
  text_ += QLatin1Char(' ');
  text_ += name;
  text_ += QLatin1String("=\"");
  text_ += xmlEscapeCopy(value, false);
  text_ += QLatin1String("\" ");
}

void CSave::addBoolAttribute(QStringView name, bool flag) { writeBoolAttribute(text_, name, flag); }

void CSave::toUTF8() {
  // Text after a NUL is cut off, as a C string would end there.
  const qsizetype terminator = text_.indexOf(QChar(0));
  bytes_ = QStringView(text_).left(terminator < 0 ? text_.size() : terminator).toUtf8();
  // The digest covers the text without the count line.
  digest_ = md5OfBytes(bytes_);
}

bool CSave::backUp(int mode, const QString& path) {
  const QString backup = path + QLatin1String(".OLD");
  if (mode == backupUnlessSameSize) {
    const QFileInfo old(backup);
    // The 8 bytes are the count line, six digits with CR LF, which bytes_ does not hold: 100 bytes
    // of text match a backup of 108.
    if (old.exists() && old.size() == bytes_.size() + 8) return true;
  }
  if (!QFileInfo::exists(path)) return true;
  // A hard link cannot be made over an existing name, so the old backup goes first; copying is the
  // fallback where linking fails.
  QFile::remove(backup);
  // A hard link keeps the current file in place until the new one replaces it.
  if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0) return true;
  if (QFile::copy(path, backup)) return true;
  writelog("CSave::save Could not make backup %s", backup);
  return false;
}

bool CSave::saveFile(int mode, const QString& path) {
  try {
    // Must come before backUp, which compares the size of bytes_.
    toUTF8();
    // A failed backup is logged but does not stop the save.
    if (mode != noBackup) backUp(mode, path);
    io::AsideFile file(path, S_IRUSR | S_IWUSR);
    if (!file.valid()) {
      writelog("CSave::save Could not save file %s", path);
      return false;
    }
    bool written = true;
    if (!noCountLine_) {
      const QByteArray countLine = QByteArray::number(entryCount_).rightJustified(6, '0') + "\r\n";
      written = file.write(countLine);
    }
    written = written && file.write(bytes_);
    if (!written || !file.finish(true)) {
      // Fetched at once, before later calls can change errno.
      const int errorNumber = errno;
      writelog("CSave::save Error saving %s %lu %lu %s %i", path, errorNumber, bytes_.size(),
               platform::systemErrorText(errorNumber), 0);
      return false;
    }
  } catch (const std::exception& e) {
    writelog("CSave::save Error saving cexception %s %lu %lu %s %i", path, 0, bytes_.size(),
             QString::fromUtf8(e.what()), 0);
    debugLog("CSave::save exception %hs", typeid(e).name());
    MBOX("error %s", path);
    return false;
  }
  debugLog("CSave:: save %s, number of entries %u OK", path, entryCount_);
  return true;
}

bool CSave::loadFile(const QString& path) {
  loadedPath_ = path;
  readPos_ = 0;
  linesRead_ = 0;
  countReported_ = false;
  entryCount_ = 0;
  utf8_ = false;
  fieldCount_ = 0;
  // Cleared before bytes_ is replaced, since it points into the old buffer.
  rawLine_ = {};
  line_.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // A data file that was never saved (a first start) is no loss.
    if (!QFileInfo::exists(path)) {
      debugLog("%s does not exist yet", path);
    } else {
      writelog("Could not open file %s", path);
    }
    bytes_.clear();
    return false;
  }
  bytes_ = file.readAll();
  const qsizetype end = lineEnd(bytes_, 0);
  const QByteArrayView first(bytes_.constData(), end);
  if (isEntryCount(first)) {
    utf8_ = true;
    // Ten digits can exceed an int; toInt then gives 0.
    entryCount_ = first.toByteArray().toInt();
    readPos_ = skipLineEnds(bytes_, end);
  } else if (!bytes_.isEmpty() && !first.contains('\t')) {
    // A written file always starts with its count; anything else is an older
    // 8-bit data file or a damaged one.
    debugLog("CSave::load %s has no entry count line; read as 8-bit text", path);
  }
  return true;
}

bool CSave::readLine() {
  fieldCount_ = 0;
  if (readPos_ >= bytes_.size()) {
    reportEntryCount();
    return false;
  }
  const qsizetype end = lineEnd(bytes_, readPos_);
  rawLine_ = QByteArrayView(bytes_.constData() + readPos_, end - readPos_);
  ++linesRead_;
  if (utf8_) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    line_ = decoder.decode(rawLine_);
    if (decoder.hasError()) {
      debugLog("CSave::readLine %s line %i is not valid UTF-8", loadedPath_, linesRead_);
    }
    if (line_.size() > maxLineCharacters) {
      debugLog("CSave::readLine %s line %i is longer than %i characters; read as empty", loadedPath_, linesRead_,
               maxLineCharacters);
      line_.clear();
    }
  } else {
    line_ = QString::fromLatin1(rawLine_.first(std::min<qsizetype>(rawLine_.size(), maxLineCharacters)));
    if (rawLine_.size() > maxLineCharacters) {
      debugLog("CSave::readLine %s line %i is longer than %i characters; cut", loadedPath_, linesRead_,
               maxLineCharacters);
    }
  }
  // Must follow the change of line_, as the fields are views into it.
  splitFields();
  readPos_ = skipLineEnds(bytes_, end);
  return true;
}

void CSave::splitFields() {
  const QStringView text(line_);
  qsizetype start = 0;
  fieldCount_ = 0;
  // Runs one past the end so the last field is closed too: `a`, tab, `b` gives two fields, and an
  // empty line one empty field.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != QLatin1Char('\t')) continue;
    fields_[fieldCount_++] = text.mid(start, i - start);
    start = i + 1;
    // Stopping at the limit keeps the next store from going past the end of fields_.
    if (fieldCount_ == maxFields) {
      if (i < text.size()) {
        debugLog("CSave::readLine %s line %i has more than %i fields; the rest is ignored", loadedPath_, linesRead_,
                 maxFields);
      }
      break;
    }
  }
  for (int i = fieldCount_; i < maxFields; ++i) fields_[i] = emptyField;
}

void CSave::reportEntryCount() {
  // An older file has no count to compare, and repeated calls at the end report once.
  if (countReported_ || !utf8_) return;
  countReported_ = true;
  if (linesRead_ != entryCount_) {
    debugLog("CSave::load %s announces %i entries but holds %i", loadedPath_, entryCount_, linesRead_);
  }
}

QStringView CSave::field(int index) const {
  if (index < 0 || index >= fieldCount_) return emptyField;
  return fields_[index];
}

// A number out of range is a bad field: 0, as for a field without a number.
qint64 CSave::fieldInt(int index) const {
  bool negative = false;
  const std::optional<quint64> value = leadingNumber(field(index), &negative);
  constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
  // A negative number may be one larger in size: -9223372036854775808 fits, while
  // 9223372036854775808 without the sign gives 0.
  if (!value || *value > largest + (negative ? 1 : 0)) return 0;
  // Subtracting as unsigned avoids the overflow that negating the lowest qint64 would cause.
  return negative ? qint64(0 - *value) : qint64(*value);
}

quint64 CSave::fieldUInt64(int index) const {
  bool negative = false;
  const std::optional<quint64> value = leadingNumber(field(index), &negative);
  if (!value) return 0;
  // Wraps as strtoull does: `-1` gives 18446744073709551615.
  return negative ? 0 - *value : *value;
}
