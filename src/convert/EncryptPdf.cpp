// The body of the Encrypt PDF convert type (ConvertTypes.h).
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/PdfTools.h"
#include "model/files/File.h"

#include <QRandomGenerator>

namespace {

// The stored setting: the restriction mask of the original PDF library that
// denies print, modify, copy, annotate, fill in forms, extract, assemble
// and high-quality print.
constexpr std::uint32_t denyEverything = 3900;

// No one is given the owner password: with an empty one every reader would
// open the file with the owner's rights and the restrictions would not hold.
QString unknownOwnerPassword() {
  QByteArray bytes(24, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

void encryptPdf(ConvertJob& job) {
  pdftools::encryptPDF(job.file.tempName, job.outputPath, QString(), unknownOwnerPassword(), denyEverything,
                       job.file.name);
}
