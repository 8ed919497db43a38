/*
 * Wraps raw fuzz input as a QByteArray, cuts one input into parts and keeps files in a temporary
 * folder. That folder is made on first use and shared by later calls; files written for one input
 * stay there for the next until clearScratch() runs.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace fuzzsupport {

QByteArray bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

namespace {
QTemporaryDir& scratch() {
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vandrel-fuzz-XXXXXX"));
  return folder;
}
}  // namespace

const QString& scratchFolder() {
  static const QString path = scratch().path() + QLatin1Char('/');
  return path;
}

void clearScratch() {
  QDir folder(scratchFolder());
  for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    // A link to a folder also reports isDir(), so it is unlinked as a file; recursing would empty
    // its target.
    if (entry.isDir() && !entry.isSymLink()) {
      QDir(entry.filePath()).removeRecursively();
    } else {
      QFile::remove(entry.filePath());
    }
  }
}

QString writeScratchFile(const QString& relativePath, QByteArrayView content) {
  const QString path = scratchFolder() + relativePath;
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content.data(), content.size());
  return path;
}

std::vector<QByteArray> splitParts(const QByteArray& input, int maxParts) {
  static const QByteArray separator = QByteArrayLiteral("\n%%\n");
  std::vector<QByteArray> parts;
  qsizetype start = 0;
  // Keeps one slot for the rest, so the result is never empty, even for empty input or maxParts
  // below 1.
  while (int(parts.size()) + 1 < maxParts) {
    const qsizetype at = input.indexOf(separator, start);
    if (at < 0) break;
    // For "a\n%%\nb", at is 1: the part is "a\n" and start becomes 5, leaving "b".
    parts.push_back(input.mid(start, at - start + 1));  // the line end belongs to the part
    start = at + separator.size();
  }
  parts.push_back(input.mid(start));
  return parts;
}

}  // namespace fuzzsupport
