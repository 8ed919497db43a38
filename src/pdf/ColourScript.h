// The colour check behind Acrobat's conversion to CMYK on opening: which kind
// of colour spaces a document uses, and the document-level JavaScript that
// converts them when Acrobat opens the file.
#pragma once

#include "pdf/PdfDocument.h"

#include <QByteArray>
#include <QString>

namespace pdf {

enum class ColourClass {
  nothingToConvert = 0,  // RGB, grey and spaces based on them only
  convertible = 1,       // other spaces whose base or alternate is not RGB or grey
  separations = 2,       // a spot colour (Separation) other than "All" and "None"
};

// The class of every colour space the pages use: their resources, forms,
// patterns, shadings and images (the highest class found).
ColourClass colourClass(const PdfDocument& document);

// Adds a document-level JavaScript (the catalogue's /Names /JavaScript tree)
// named `name`, replacing one of that name. Throws PdfError.
void addDocumentJavaScript(PdfDocument& document, const QString& name, const QByteArray& script);

// The script that has Acrobat convert the document's colours to CMYK.
QByteArray colourConvertScript();

// Classifies `input`; with separations and an `output` path, writes the
// document with colourConvertScript() as "startrun" there (aside, renamed).
// Returns the class as 0, 1 or 2. Throws PdfError.
int addColorConvertScript(const QString& input, const QString& output, WarningSink warnings = {});

}  // namespace pdf
