/*
 * Loads and saves the settings of an import action, whose doAction() only reports through
 * failNotAvailable(). Most settings are single attributes with a fixed name. The language ID
 * position and the insert position are instead recognised by the attribute's own name, kept as
 * attributes and written back from those lists.
 */
#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"
#include "model/CSave.h"

namespace actions {
namespace {

// Indexed by the stored `importtype` number, so the order must not change: 3 is "InDesign
// Document".
const char* const importTypeNames[AImport::importTypeCount] = {
    "ZI Zavevazo",       "Medienet 2.0", "Store Link", "InDesign Document", "Activation XML", "Activate other file",
    "Import font", "InDesign insert language ID", "Activate InDesign page"};

// The rule is told by which of these attributes is present, so the name carries meaning as well as
// the value.
bool isInsertRule(const QString& name) {
  return name == QLatin1String("atforward") || name == QLatin1String("atat") || name == QLatin1String("atinsertleft");
}

}  // namespace

AImport::AImport() : ActionNode(kindInfo(actionImport), false) {}

// Numbers below 0 or from `importTypeCount` up give a null string, which leaves the action's name
// as "Import - " with nothing after it.
QString AImport::importTypeName(int type) {
  return type >= 0 && type < importTypeCount ? QString::fromLatin1(importTypeNames[type]) : QString();
}

void AImport::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  // Kept in the base class's `convertType` field; the name on the next line needs it set already.
  convertType = a.number(QStringLiteral("importtype"));
  name = QStringLiteral("Import - %1").arg(importTypeName(importType()));
  deleteImported = a.isOne(QStringLiteral("deleteimported"));
  // An alternate folder turns the option on even when `usealternate` is 0 or absent, and the next
  // save then writes 1. `altDestinationFolderId` must hold its loaded value by this point.
  useAlternate = a.isOne(QStringLiteral("usealternate")) || altDestinationFolderId != noFolderId;
  storeId = a.number(QStringLiteral("storeid"));
  findFile = a.isOne(QStringLiteral("findfile"));
  createXml = a.isOne(QStringLiteral("createxml"));
  link = a.text(QStringLiteral("link"));
  searchText = a.text(QStringLiteral("searchtext"));
  replaceText = a.text(QStringLiteral("replacetext"));
  regex = a.text(QStringLiteral("regex"));
  importFileName = a.text(QStringLiteral("importfilename"));
  originalOutputFileName = a.text(QStringLiteral("originaloutputfilename"));
  outputOriginal = a.isOne(QStringLiteral("outputoriginal"));
  separator = a.text(QStringLiteral("separator"));
  onlyList = a.isOne(QStringLiteral("onlylist"));
  indesignItemCode = a.number(QStringLiteral("indesignitemcode"));
  indesignPageNumLength = a.number(QStringLiteral("indesignpagenumlength"));
  enableMultiLanguage = a.isOne(QStringLiteral("enablemultilanguage"));
  // Matches by prefix, so whatever follows `indlngid` in the name is accepted and preserved.
  languageIdPosition = a.takeWhere([](const QString& name) { return name.startsWith(QLatin1String("indlngid")); });
  insertPosition = a.takeWhere(isInsertRule);
}

unsigned AImport::writeAttributes(CSave& out) const {
  addIntAttribute(out, "importtype", importType());
  addIntAttribute(out, "deleteimported", deleteImported ? 1 : 0);
  addIntAttribute(out, "usealternate", useAlternate ? 1 : 0);
  addIntAttribute(out, "storeid", storeId);
  addIntAttribute(out, "findfile", findFile ? 1 : 0);
  addIntAttribute(out, "createxml", createXml ? 1 : 0);
  out.addAttribute(QStringLiteral("link"), link);
  out.addAttribute(QStringLiteral("searchtext"), searchText);
  out.addAttribute(QStringLiteral("replacetext"), replaceText);
  out.addAttribute(QStringLiteral("regex"), regex);
  out.addAttribute(QStringLiteral("importfilename"), importFileName);
  out.addAttribute(QStringLiteral("originaloutputfilename"), originalOutputFileName);
  out.addBoolAttribute(QStringLiteral("outputoriginal"), outputOriginal);
  out.addAttribute(QStringLiteral("separator"), separator);
  out.addBoolAttribute(QStringLiteral("onlylist"), onlyList);
  addIntAttribute(out, "indesignitemcode", indesignItemCode);
  addIntAttribute(out, "indesignpagenumlength", indesignPageNumLength);
  out.addBoolAttribute(QStringLiteral("enablemultilanguage"), enableMultiLanguage);
  // The `actions::` qualifier is needed: inside the class the member writeAttributes() hides the
  // namespace function of the same name.
  actions::writeAttributes(out, languageIdPosition);
  actions::writeAttributes(out, insertPosition);
  return 0;
}

bool AImport::doAction(File&) { failNotAvailable(); }

}  // namespace actions
