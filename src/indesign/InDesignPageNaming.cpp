/*
 * Gives each page of an InDesign document the label that later names its output. The pageNamingOf
 * functions turn an action's stored settings into a PageNaming; namePages then clears the page
 * list, fills it by the chosen mode and, with multi-language on, shows the layer of the language
 * cut from the file name. The helpers that fill the list only append, so they rely on that
 * clearing. An item code that does not fit the document throws.
 */
#include "indesign/InDesignPageNaming.h"

#include "actions/AConvert.h"
#include "actions/import/AImport.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "indesign/CInDesign.h"
#include "indesign/CInDesignDoc.h"
#include "indesign/LanguageLayer.h"
#include "model/files/File.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/xml/KeptXml.h"
#include "model/xml/XmlText.h"

#include <algorithm>

using namespace indesign;

namespace idnaming {

// The number at the start of `text` as a decimal scanner reads it: leading
// blanks, a sign, digits; no number gives 0.
int leadingNumber(const QString& text) {
  qsizetype at = 0;
  while (at < text.size() && text.at(at).isSpace()) ++at;
  const qsizetype start = at;
  if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+'))) ++at;
  while (at < text.size() && text.at(at).isDigit()) ++at;
  bool ok = false;
  // toInt fails on a lone sign, on no digits and on overflow, and each of these gives 0; " 12-15"
  // gives 12.
  const int value = text.mid(start, at - start).toInt(&ok);
  return ok ? value : 0;
}

bool madeOfZeroes(const QString& text) {
  // True for an empty text too, as all_of holds for an empty range.
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

PageNaming namingOf(const actions::InDesignPageNames& names) {
  PageNaming naming;
  naming.mode = names.itemCode;
  naming.digits = names.pageNumLength;
  naming.multiLanguage = names.multiLanguage;
  XmlAttributeMap attributes;
  for (const KeptAttribute& kept : names.languageIdPosition) attributes.set(kept.name, kept.value);
  naming.languageRule.readXML(attributes);
  return naming;
}

bool namePagesFromItemCode(CInDesignDoc& document, const PageNaming& naming, const File& file) {
  const QString& code = file.itemCode;
  // Projects with page definitions number their pages plainly.
  const int digits = file.project && file.project->hasPages() ? 0 : std::max(naming.digits, 0);
  const auto format = [digits](int number) {
    // With digits 4, the number 7 becomes "0007"; with digits 0 it stays "7". Negative numbers are
    // left unpadded.
    return number < 0 ? QString::number(number) : QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
  };
  const int count = document.pageCount;
  // The dash is looked for before the comma, so a code with both is read as a range.
  if (const qsizetype dash = code.indexOf(QLatin1Char('-')); dash >= 0) {
    const int start = leadingNumber(code.left(dash));
    const int end = leadingNumber(code.mid(dash + 1));
    // The range must fit exactly: "12-15" needs a document of 4 pages, whose pages 1 to 4 are
    // labelled 0012 to 0015 at 4 digits.
    if (end - start + 1 != count) {
      throwW("Cannot name pages %i to %i (itemcode %s) indesign document has %i pages", start, end, code, count);
    }
    for (int k = start; k <= end; ++k) document.pages.push_back({k - start + 1, format(k), {}});
    return false;
  }
  if (code.contains(QLatin1Char(','))) {
    bool explicitNumbers = false;
    int running = 1;
    for (const QString& part : code.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const qsizetype colon = part.indexOf(QLatin1Char(':'));
      // A part without a colon takes the next running page; one with a colon names its page and
      // leaves the running count alone. "3:9,5" labels page 3 as 0009 and page 1 as 0005.
      int pageNumber = running;
      if (colon >= 0) {
        pageNumber = leadingNumber(part.left(colon));
        explicitNumbers = true;
      } else {
        ++running;
      }
      if (pageNumber < 1 || pageNumber > count) {
        throwW("cannot find page %i (doc has %i pages) %s entire itemcode", pageNumber, count, code);
      }
      document.pages.push_back({pageNumber, format(leadingNumber(colon >= 0 ? part.mid(colon + 1) : part)), {}});
    }
    return explicitNumbers;
  }
  int first = leadingNumber(code);
  // A code of zeroes keeps its start at 0, while "A7" has no leading number and starts at 1: on 2
  // pages "0000" gives 0000 and 0001, "A7" gives 0001 and 0002.
  if (first <= 0 && !madeOfZeroes(code)) first = 1;
  for (int i = 1; i <= count; ++i) document.pages.push_back({i, format(first + i - 1), {}});
  return false;
}

void namePagesFromDocument(CInDesignDoc& document) {
  const IdCollection<IdPage> pages = document.document().pages();
  for (int i = 1; i <= document.pageCount; ++i) {
    const IdPage page = pages.item(i);
    QString label = makeValidFileName(page.sectionName() + page.name());
    // Compares without case, so "A1" and "a1" clash. label is captured by reference, so each added
    // '=' is tested again; here the second page becomes "a1=".
    const auto taken = [&] {
      return std::any_of(document.pages.begin(), document.pages.end(), [&](const pageRecord& record) {
        return record.label.compare(label, Qt::CaseInsensitive) == 0;
      });
    };
    while (taken()) label += QLatin1Char('=');
    document.pages.push_back({i, label, {}});
  }
}

}  // namespace idnaming

PageNaming pageNamingOf(const actions::AConvert& action) {
  return idnaming::namingOf(action.typeSettings<actions::InDesignPdfSettings>().pageNames);
}

PageNaming pageNamingOf(const actions::AImport& action) {
  PageNaming naming = idnaming::namingOf(action.pageNames);
  XmlAttributeMap attributes;
  for (const KeptAttribute& kept : action.insertPosition) attributes.set(kept.name, kept.value);
  // A new rule: position unset, forward and insert-left on.
  naming.languageInsertion.at = -1;
  naming.languageInsertion.forward = true;
  naming.languageInsertion.insertLeft = true;
  // Read after the defaults are set, so that stored attributes win over them.
  naming.languageInsertion.readXML(attributes);
  return naming;
}

bool namePages(CInDesignDoc& document, const PageNaming& naming, const File& file) {
  document.pages.clear();
  bool explicitNumbers = false;
  switch (naming.mode) {
    case PageNaming::fromItemCode:
      explicitNumbers = idnaming::namePagesFromItemCode(document, naming, file);
      break;
    case PageNaming::fromDocument:
      idnaming::namePagesFromDocument(document);
      break;
    case PageNaming::itemCodeUnchanged:
      for (int i = 1; i <= document.pageCount; ++i) document.pages.push_back({i, makeValidFileName(file.itemCode), {}});
      break;
    // An unknown mode leaves the list empty, which exportPDF refuses.
    default:
      break;
  }
  if (naming.multiLanguage) {
    const std::optional<QString> language = languageOf(naming, file.name);
    // A language the worker does not know leaves the layers as they are and raises no error.
    if (language && document.owner.isLanguageId(*language)) setLanguageLayer(document, *language);
  }
  return explicitNumbers;
}

std::optional<QString> languageOf(const PageNaming& naming, const QString& fileName) {
  QString language;
  if (!naming.languageRule.apply(fileName, language) || language.isEmpty()) return std::nullopt;
  return language;
}
