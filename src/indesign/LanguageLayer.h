// The language switch of a multi-language document: of the layers named by
// a language id of the settings, only the one of the wanted language is
// shown; layers with other names are left as they are.
#pragma once

#include <QString>

class CInDesignDoc;

namespace indesign {

// `document` must be open. Runs on the InDesign worker's thread.
void setLanguageLayer(CInDesignDoc& document, const QString& language);

}  // namespace indesign
