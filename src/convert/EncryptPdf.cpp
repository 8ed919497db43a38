// The body of the Encrypt PDF convert type (ConvertTypes.h).
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "model/File.h"
#include "pdf/PdfError.h"
#include "pdf/PdfWriter.h"

#include <QRandomGenerator>

namespace {

// The stored setting is the restriction mask 3900 of the original PDF
// library: print, modify, copy, annotate, fill in forms, extract, assemble
// and high-quality print are all denied.
pdf::Permissions deniedEverything() {
  pdf::Permissions denied;
  denied.print = denied.printHighQuality = denied.modify = denied.copy = false;
  denied.annotate = denied.fillForms = denied.accessibility = denied.assemble = false;
  return denied;
}

// No one is given the owner password: with an empty one every reader would
// open the file with the owner's rights and the restrictions would not hold.
QByteArray unknownOwnerPassword() {
  QByteArray bytes(24, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  return bytes.toBase64();
}

}  // namespace

void encryptPdf(ConvertJob& job) {
  pdf::Encryption encryption;
  encryption.ownerPassword = unknownOwnerPassword();
  encryption.allowed = deniedEverything();
  const auto warnings = [&](const QString& warning) { debugLog("PDF %s%s : %s", job.file.folder, job.file.name, warning); };
  try {
    pdf::encryptFile(job.file.tempName, job.outputPath, encryption, warnings);
  } catch (const pdf::PdfError& e) {
    if (e.kind() == pdf::ErrorKind::writeFailed) throwFW("Could not open output file %s", job.outputPath);
    throwFW("%s", e.text());
  }
}
