/*
 * Writes a small XML file that points to a source file, under the first free numbered name, and
 * reuses a file whose bytes are already the same.
 */
#include "actions/import/ActivationFileWriter.h"

#include "io/AsideFile.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace actions {

namespace {

// Numbered names beyond this are not tried: the folder is full of activations of one name.
constexpr int lastActivationNumber = 99'999;

}  // namespace

QByteArray activationContent(const QString& sourcePath) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel_activation path=\"" +
         xmlAttributeValue(sourcePath).toUtf8() + "\"/>\n";
}

std::optional<QString> writeActivationFile(const QString& targetFolder, const QString& sourcePath, QString* error) {
  const QByteArray content = activationContent(sourcePath);
  const QString fileName = QFileInfo(sourcePath).fileName();
  // Only the last extension goes: "a.b.indd" gives the title "a.b".
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString title = dot < 0 ? fileName : fileName.left(dot);
  const QDir folder(targetFolder);
  QString candidate;
  for (int number = 1; number <= lastActivationNumber; ++number) {
    // The number is padded to three digits but not cut: 2 gives "_002", 1000 gives "_1000".
    candidate = folder.filePath(title + (number == 1 ? QString() : QString::asprintf("_%03i", number)) + QStringLiteral(".xml"));
    if (io::writeWholeFile(candidate, content, io::deliveryMode(), false)) return candidate;
    // errno must be read straight after the failed write, before another call can change it. Only
    // a taken name leads to another number; any other error ends the loop and is reported with
    // this candidate.
    if (errno != EEXIST) break;
    QFile existing(candidate);
    // The same activation written before counts as written.
    if (existing.open(QIODevice::ReadOnly) && existing.size() == content.size() && existing.readAll() == content) {
      return candidate;
    }
  }
  if (error) *error = platform::formatText("Could not open activation file %s", candidate);
  return std::nullopt;
}

}  // namespace actions
