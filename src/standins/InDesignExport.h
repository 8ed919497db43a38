// Real exports of the InDesign stand-in's documents: PDF through the PDF
// layer (one page of text lines per document page), JPEG through
// ImageMagick (the page with its frames drawn). Both write aside, then
// rename. Throw std::runtime_error with the reason.
#pragma once

#include "standins/InDesignDocument.h"

#include <QString>

#include <vector>

namespace platform::standin {

// The pages are indexes into document.pages.
void exportPdf(const IdDocumentModel& document, const std::vector<std::size_t>& pages, const QString& to);
void exportJpeg(const IdDocumentModel& document, std::size_t page, double resolution, const QString& to);

// The text of a frame as the exports and the program read it: its ranges,
// then its table cells, one after the other (a special character as "?").
QString frameText(const IdFrame& frame);

}  // namespace platform::standin
