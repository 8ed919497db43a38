// A PDF as the split action opens it: the page count and every page's boxes
// and rotation (the first pages only, so that a huge page tree stays quick).
#include "FuzzSupport.h"

#include "pdf/PdfDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto document = pdf::PdfDocument::fromBytes(fuzzsupport::bytes(data, size), QStringLiteral("input"),
                                                      [](const QString&) {});
    const int pages = std::min(document.pageCount(), 8);
    for (int page = 1; page <= pages; ++page) {
      try {
        document.pageBox(page, pdf::BoxKind::media);
        document.pageBox(page, pdf::BoxKind::trim);
        document.pageRotation(page);
      } catch (const pdf::PdfError&) {
      }
    }
  } catch (const pdf::PdfError&) {
  }
  return 0;
}
