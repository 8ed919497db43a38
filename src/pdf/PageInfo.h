// Page count and page size of a PDF, read without writing anything.
#pragma once

#include "pdf/PdfDocument.h"

#include <QString>

namespace pdf {

struct PageInfo {
  int pageCount = 0;
  // The last page's visible area (crop box) as it is shown (its rotation
  // applied), in points; 0 without pages.
  double pageWidth = 0;
  double pageHeight = 0;
};

// Throws PdfError.
PageInfo openForInfo(const QString& path, WarningSink warnings = {});

// A page as a reader sees it: its visible area (crop box), its clockwise
// rotation (0, 90, 180, 270) and its width and height once turned.
struct ShownPage {
  Box crop;
  int rotation = 0;
  double width = 0, height = 0;
};
// Throws PdfError (pageOutOfRange, damaged).
ShownPage shownPage(const PdfDocument& document, int page);

}  // namespace pdf
