// Outside programs as oracles of written PDFs.
#pragma once

#include <QString>

namespace testsupport {

// `qpdf --check` on the file: empty when it passes, else qpdf's output.
QString qpdfCheckFailure(const QString& path);
// The text of page `page` (1 is the first) as pdftotext reads it, trimmed.
QString pdfPageText(const QString& path, int page);

}  // namespace testsupport
