// The PDF text jobs the engine and the actions run: where their fonts live
// (the program's Fonts folder, the font converter named in Vandrel.ini) and
// the font extraction of files arriving in a folder with `extractfonts`.
// The settings are read once at start-up and kept with the flow model
// (`FlowModel::pdfFonts`), where intake and the actions find them.
#pragma once

#include "pdf/FontSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace platform {
class IniProfile;
}

namespace pdftext {

// The Fonts folder of the program folder and the converter of extracted
// fonts (`profile` [Settings] fontforge, default /usr/bin/fontforge).
pdf::FontSettings readFontSettings(const platform::IniProfile& profile, const QString& programFolder);

// Writes the fonts embedded in `path` into the Fonts folder; a file that is
// no PDF is traced ("Extractfonts error %s"), named in Vandrel.log by
// `shownName` (the path the operator knows) and otherwise ignored, and so
// is every file when there is no Fonts folder. A PDF whose stream inflates
// past its limit, or a document past a cap of its fonts, gives the text its
// file fails with; otherwise empty. `stopRequested` is asked before each
// font; when it cut the extraction short, `stopped` is set.
QString extractFonts(const pdf::FontSettings& fonts, const QString& path, const QString& shownName,
                     const std::function<bool()>& stopRequested = {}, bool* stopped = nullptr);

// Applies the `replacement` elements of `replacementsXml` (one or more XML
// texts) to `source` and writes `target` whole or not at all. Returns the
// job's warnings; throws CWException with the job's message on failure.
QString changeText(const pdf::FontSettings& fonts, const QString& source, const QString& target,
                   const QList<QByteArray>& replacementsXml);

}  // namespace pdftext
