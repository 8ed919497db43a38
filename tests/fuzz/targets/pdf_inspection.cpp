// A PDF as the preflight inspects it: the fonts and images of every page,
// through the resources the pages share and the forms they draw.
#include "FuzzSupport.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfInspection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto document = pdf::PdfDocument::fromBytes(fuzzsupport::bytes(data, size), QStringLiteral("input"),
                                                      [](const QString&) {});
    pdf::inspectResources(document);
  } catch (const pdf::PdfError&) {
  }
  return 0;
}
