// The text layer on a PDF's first page: the interpreter's operations, the
// fonts' glyphs and widths (ToUnicode maps, encodings, composite fonts), and
// the runs that text changes are matched against.
#include "FuzzSupport.h"

#include "pdf/CPDF.h"
#include "pdf/PdfPageText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto document = pdf::PdfDocument::fromBytes(fuzzsupport::bytes(data, size), QStringLiteral("input"),
                                                      [](const QString&) {});
    if (document.pageCount() < 1) return 0;
    const pdf::PageText page = pdf::readPageText(document, 1);
    pdf::placeGlyphs(page);
    pdf::CPDF job;
    for (const pdf::TextOperation& operation : page.operations) {
      pdf::pdfRunType run;
      try {
        run.init(operation, job.fontOfRun(operation.state.font), QStringLiteral("font"));
      } catch (const pdf::TextJobError&) {
      }
    }
  } catch (const pdf::PdfError&) {
  }
  return 0;
}
