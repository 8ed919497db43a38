// A PDF in work as the watermark and colour-script operations read it: its
// colour classes, then a small image stamped on its first pages, in front
// and behind, and the document written to memory.
#include "FuzzSupport.h"

#include "pdf/ColourScript.h"
#include "pdf/PdfWriter.h"
#include "pdf/Watermark.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto document = pdf::PdfDocument::fromBytes(fuzzsupport::bytes(data, size), QStringLiteral("input"),
                                                [](const QString&) {});
    pdf::colourClass(document);
    pdf::WatermarkImage image;
    image.width = image.height = 2;
    image.rgb = QByteArray(12, '\x7F');
    image.alpha = QByteArray("\x00\xFF\x80\xFF", 4);
    auto stamp = pdf::WatermarkStamp::fromImage(document, image);
    const int pages = std::min(document.pageCount(), 4);
    for (int page = 1; page <= pages; ++page) {
      try {
        stamp.place(page, {page % 5, page % 2 == 0, page == 3});
      } catch (const pdf::PdfError&) {
      }
    }
    pdf::writeDocument(document, QDir(fuzzsupport::scratchFolder()).filePath(QStringLiteral("stamped.pdf")));
  } catch (const pdf::PdfError&) {
  }
  return 0;
}
