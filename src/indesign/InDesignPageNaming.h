// How the InDesign actions name the pages of a document: from the file's
// item code, from the document's section and page names, or all with the
// item code unchanged; and, with multi-language on, which language layer is
// shown (the language id taken from the file's name). On the worker's thread.
#pragma once

#include "model/settings/PositionRules.h"

#include <QString>

#include <optional>

class CInDesignDoc;
class File;

namespace actions {
class AConvert;
class AImport;
}  // namespace actions

// The naming settings of a Convert (type 13) or Import (types 3, 7) action.
struct PageNaming {
  enum Mode { fromItemCode = 0, fromDocument = 1, itemCodeUnchanged = 2 };
  int mode = fromItemCode;
  int digits = 4;  // page numbers are zero-padded to this length
  bool multiLanguage = false;
  forwardType languageRule{QStringLiteral("indlngid")};  // cuts the language id out of the file name
  insertType languageInsertion{QStringLiteral("at")};    // where type 7 puts the language id
};

PageNaming pageNamingOf(const actions::AConvert& action);
PageNaming pageNamingOf(const actions::AImport& action);

// Fills the document's `pages` by the naming mode; true when the item code
// gave explicit page numbers ("3:9"). Throws CWException when the item code
// names pages the document does not have. With multi-language on, shows the
// layer of the file name's language.
bool namePages(CInDesignDoc& document, const PageNaming& naming, const File& file);

// The language id the rule cuts out of `fileName`; none when it finds none.
std::optional<QString> languageOf(const PageNaming& naming, const QString& fileName);
