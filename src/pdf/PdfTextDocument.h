// A plain text document as a small PDF: lines of Helvetica on A4 pages
// (reports of our own, such as the preflight's).
#pragma once

#include "pdf/PdfError.h"

#include <QString>
#include <QStringList>

namespace pdf {

// Writes `lines` below a bold `title`, as many pages as they need, to `path`
// (aside, then renamed). Characters outside Latin-1 print as "?". Throws
// PdfError (writeFailed).
void writeTextDocument(const QString& path, const QString& title, const QStringList& lines, WarningSink warnings = {});

}  // namespace pdf
