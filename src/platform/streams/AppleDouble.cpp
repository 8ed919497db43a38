/*
 * Turns AppleDouble and AppleSingle bytes into a checked entry table, builds AppleDouble files
 * from id and byte pairs, and derives the paths where a companion may lie. The reader checks the
 * header, then the table, then each entry, so entryBytes can slice the same bytes afterwards.
 */
#include "platform/streams/AppleDouble.h"

#include "platform/Format.h"
#include "platform/streams/BigEndian.h"
#include "platform/streams/FormatError.h"

#include <QDir>
#include <QFileInfo>

namespace platform::streams {

std::vector<AppleDoubleEntry> readAppleDoubleEntries(QByteArrayView file) {
  if (file.size() < appleDoubleHeaderSize) throw FormatError(formatText("Wrong filelen %lu", file.size()));
  const std::uint32_t magic = readBig32(file, 0);
  if (magic != appleSingleMagic && magic != appleDoubleMagic) {
    throw FormatError(formatText("Wrong magicnumber in header %x", magic));
  }
  const std::uint16_t count = readBig16(file, 24);
  // The count is read from the file, so the table it promises is checked before the loop: two
  // entries need 26 + 24 = 50 bytes.
  if (file.size() < appleDoubleHeaderSize + appleDoubleEntrySize * qsizetype(count)) {
    throw FormatError(QStringLiteral("Resource file error1"));
  }
  std::vector<AppleDoubleEntry> entries;
  entries.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype at = appleDoubleHeaderSize + appleDoubleEntrySize * i;
    AppleDoubleEntry entry{readBig32(file, at), readBig32(file, at + 4), readBig32(file, at + 8)};
    // The sum is made in 64 bits; in 32 bits, offset 0xFFFFFFFF with length 2 would wrap to 1 and
    // pass.
    if (std::uint64_t(entry.offset) + entry.length > std::uint64_t(file.size())) {
      throw FormatError(QStringLiteral("Resource file error2"));
    }
    entries.push_back(entry);
  }
  return entries;
}

QByteArray writeAppleDouble(const std::vector<std::pair<std::uint32_t, QByteArray>>& entries) {
  QByteArray out;
  appendBig32(out, appleDoubleMagic);
  appendBig32(out, appleDoubleVersion);
  out.append(16, '\0');
  appendBig16(out, std::uint16_t(entries.size()));
  // Entry data starts right after the table: with two entries the first lies at 50, and if it
  // holds 32 bytes the second lies at 82.
  std::uint32_t offset = std::uint32_t(appleDoubleHeaderSize + appleDoubleEntrySize * qsizetype(entries.size()));
  for (const auto& [id, bytes] : entries) {
    appendBig32(out, id);
    appendBig32(out, offset);
    appendBig32(out, std::uint32_t(bytes.size()));
    offset += std::uint32_t(bytes.size());
  }
  for (const auto& entry : entries) out.append(entry.second);
  return out;
}

QString companionPath(const QString& path) {
  const QFileInfo info(path);
  return info.dir().filePath(QStringLiteral("._") + info.fileName());
}

std::vector<QString> archiveCompanionPaths(const QString& path) {
  // For /in/fonts/Helvetica: /in/__MACOSX/fonts/._Helvetica, then
  // /in/fonts/__MACOSX/._Helvetica (never at the root).
  const QString companion = companionPath(path);
  std::vector<QString> candidates;
  // The search starts at 1 to pass over the leading slash, so a file directly in the root has no
  // candidates.
  for (qsizetype slash = companion.indexOf(QLatin1Char('/'), 1); slash >= 0;
       slash = companion.indexOf(QLatin1Char('/'), slash + 1)) {
    candidates.push_back(companion.left(slash) + QStringLiteral("/__MACOSX") + companion.mid(slash));
  }
  return candidates;
}

}  // namespace platform::streams
