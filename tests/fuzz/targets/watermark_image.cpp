// The image file a watermark action names, read as the action reads it
// (any format the image library knows, refused past its pixel limit), then
// stamped on a one-page PDF and the document written.
#include "FuzzSupport.h"

#include "convert/WatermarkImageReader.h"
#include "pdf/PdfWriter.h"
#include "pdf/Watermark.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray page = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
                        "trailer << /Root 1 0 R >>\n%%EOF\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("watermark.img"), fuzzsupport::bytes(data, size));
  const WatermarkImageResult read = readWatermarkImage(path);
  if (!read.image) {
    if (read.status == 0) std::abort();
    return 0;
  }
  const pdf::WatermarkImage& image = *read.image;
  const qsizetype pixels = qsizetype(image.width) * image.height;
  if (image.rgb.size() != pixels * 3 || (!image.alpha.isEmpty() && image.alpha.size() != pixels)) std::abort();
  try {
    auto document = pdf::PdfDocument::fromBytes(page, QStringLiteral("page"), [](const QString&) {});
    auto stamp = pdf::WatermarkStamp::fromImage(document, image);
    stamp.place(1, {0, false, false});
    pdf::writeDocument(document, QDir(fuzzsupport::scratchFolder()).filePath(QStringLiteral("stamped.pdf")));
  } catch (const pdf::PdfError&) {
  }
  return 0;
}
