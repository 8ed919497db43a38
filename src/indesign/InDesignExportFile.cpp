/*
 * Exports a document into a hidden neighbour of the target, checks its first bytes and renames it
 * into place, removing the neighbour on the failures it handles.
 */
#include "indesign/InDesignExportFile.h"

#include "app/CWException.h"
#include "indesign/CInDesignDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace indesign;

namespace idexportfile {

bool startsWith(const QString& path, const QByteArray& signature) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(signature.size()) == signature;
}

}  // namespace idexportfile

void exportAside(CInDesignDoc& document, std::uint32_t format, const QString& preset, const QString& target,
                 const QByteArray& signature, const char* kind) {
  const QFileInfo targetInfo(target);
  // For "/out/a.pdf" this is "/out/.a.pdf.part"; staying in the same folder lets the last step be
  // a plain rename.
  const QString aside = targetInfo.dir().filePath(QLatin1Char('.') + targetInfo.fileName() + QStringLiteral(".part"));
  // A leftover of an earlier run could otherwise pass the signature check although InDesign wrote
  // nothing this time.
  QFile::remove(aside);
  try {
    document.document().exportFile(format, aside, false, preset, QString(), false);
    document.lastResult = 0;
  } catch (const InDesignError& e) {
    QFile::remove(aside);
    document.lastResult = e.code();
    throw;
  }
  if (!idexportfile::startsWith(aside, signature)) {
    QFile::remove(aside);
    throwW("InDesign wrote no %s for %s", kind, target);
  }
  // QFile::rename does not overwrite an existing file, so the older target has to go first.
  QFile::remove(target);
  if (!QFile::rename(aside, target)) {
    QFile::remove(aside);
    throwW("Could not rename %s to %s", aside, target);
  }
}
