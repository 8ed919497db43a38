// The PDF text jobs the engine and the actions run: where their fonts live
// (the program's Fonts folder, the font converter named in Vandrel.ini) and
// the font extraction of files arriving in a folder with `extractfonts`.
#pragma once

#include "pdf/CPDF.h"

#include <QString>

namespace pdftext {

// The Fonts folder of the program folder and the converter of extracted
// fonts (Vandrel.ini [Settings] fontforge, default /usr/bin/fontforge).
pdf::FontSettings fontSettings();

// Writes the fonts embedded in `path` into the Fonts folder; a file that is
// no PDF is traced ("Extractfonts error %s") and otherwise ignored.
void extractFonts(const QString& path);

// Applies the `replacement` elements of `replacementsXml` (one or more XML
// texts) to `source` and writes `target` whole or not at all. Returns the
// job's warnings; throws CWException with the job's message on failure.
QString changeText(const QString& source, const QString& target, const QList<QByteArray>& replacementsXml);

}  // namespace pdftext
