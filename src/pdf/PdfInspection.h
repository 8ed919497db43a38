// What a preflight looks at in a PDF: the fonts its pages use (embedded or
// not) and the colour spaces of its images, found through the page resources
// and the form XObjects they draw (each object looked at once).
#pragma once

#include "pdf/PdfDocument.h"

#include <QString>

#include <vector>

namespace pdf {

struct FontUse {
  int page = 0;     // the first page that uses it (1 is the first)
  QString name;     // its /BaseFont, else its resource name
  bool embedded = false;
};

struct ImageUse {
  int page = 0;
  QString name;         // its resource name
  QString colourSpace;  // the family ("DeviceRGB", "ICCBased", ...); empty for a mask
  bool rgb = false;     // three RGB components (directly, through ICC, calibrated or indexed)
};

struct PdfResourceUse {
  std::vector<FontUse> fonts;
  std::vector<ImageUse> images;
};

// Throws PdfError (damaged) when qpdf cannot read the objects.
PdfResourceUse inspectResources(const PdfDocument& document);

}  // namespace pdf
