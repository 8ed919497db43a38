/*
 * Loads, saves and runs the settings of an import. For an arriving file, doAction first has the
 * metadata requested and uploaded, then collects the folders to search and branches on the import
 * type held in convertType. The order list and Medienet types work on the bytes of the temporary
 * copy, read whole; the other types are handed no bytes. An importer that throws skips the removal
 * of the temporary copy at the end.
 */
#include "actions/import/AImport.h"

#include "actions/ActionFactory.h"
#include "actions/import/ImportActivation.h"
#include "actions/import/ImportMedienet.h"
#include "actions/import/ImportOrderList.h"
#include "actions/import/ImportStoreLink.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "model/flow/ActionEnvironment.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "model/xml/CSave.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "model/settings/ModelServices.h"

#include <QFile>

namespace actions {
namespace {

// The position is the number saved as importtype, so the order is part of the stored format: a
// name inserted in the middle would relabel existing actions. importTypeCount must grow with the
// list.
const char* const importTypeNames[AImport::importTypeCount] = {
    "ZI Zavevazo",       "Medienet 2.0", "Store Link", "InDesign Document", "Activation XML", "Activate other file",
    "Import font", "InDesign insert language ID", "Activate InDesign page"};

// The import types by number.
enum ImportType : int {
  typeOrderList = 0,
  typeMedienet = 1,
  typeStoreLink = 2,
  typeActivationXml = 4,
  typeActivateOtherFile = 5,
  typeFont = 6,
  typeActivateIndesignPage = 8,
};

// A delivery read whole for the text imports is at most this long: an order
// list or a job-ad header is a few kilobytes.
constexpr qint64 maxDeliveryBytes = 64 << 20;

// The temporary copy whole, for the text imports.
QByteArray readDelivery(const File& file) {
  QFile in(file.tempName);
  if (!in.open(QIODevice::ReadOnly)) throwFileError(file.tempName, "Could not open %s", file.tempName);
  const qint64 size = in.size();
  // The size is tested before anything is read, so an oversized file costs no memory. Exactly
  // 67,108,864 bytes still pass; one more is refused.
  if (size > maxDeliveryBytes) {
    throwFailAt(file.tempName, "%s is too large to import (%lli bytes, at most %lli)", file.name, size, maxDeliveryBytes);
  }
  const QByteArray bytes = in.read(size);
  // A read that stops short is a failure, so no importer works on half a delivery.
  if (bytes.size() != size) throwAt(file.tempName, "Could not read file %s correctly", file.tempName);
  return bytes;
}

bool isInsertRule(const QString& name) {
  return name == QLatin1String("atforward") || name == QLatin1String("atat") || name == QLatin1String("atinsertleft");
}

}  // namespace

AImport::AImport() : ActionNode(kindInfo(actionImport), false) {}

// A number outside 0 to 8 gives a null string instead of reading past the table, so an unchecked
// importtype may be passed.
QString AImport::importTypeName(int type) {
  return type >= 0 && type < importTypeCount ? QString::fromLatin1(importTypeNames[type]) : QString();
}

void AImport::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  // Must come before the name, which is built from importType() and so from this field; type 1
  // gives "Import - Medienet 2.0".
  convertType = a.number(QStringLiteral("importtype"));
  name = QStringLiteral("Import - %1").arg(importTypeName(importType()));
  deleteImported = a.isOne(QStringLiteral("deleteimported"));
  // An alternative folder id switches the option on even when usealternate is 0, and the next save
  // then writes 1. altDestinationFolderId must therefore be filled before this line runs.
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
  pageNames.read(a);
  insertPosition = a.takeWhere(isInsertRule);
}

// Mirrors readKindAttributes name by name: an attribute handled in only one of the two would not
// survive loading and saving an action.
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
  pageNames.write(out);
  // The qualification is needed: inside the class the plain name finds this member function, which
  // hides the namespace's function.
  actions::writeAttributes(out, insertPosition);
  return 0;
}

// The result can hold null pointers, which doAction drops. Its order matters: the order list and
// Medienet imports are given only the first folder, while activationXML looks from the last to the
// first.
std::vector<FolderNode*> AImport::searchFolders(const File& file) const {
  if (!useAlternate) return {file.hotFolder};
  if (!destinationListInUse()) return {altDestinationFolder};
  std::vector<FolderNode*> folders;
  if (onlyList) {
    const auto entries = destinationPrefixes->entries();
    for (const prefixStruct& entry : *entries) folders.push_back(entry.folder);
  } else {
    folders.push_back(destinationPrefixes->findMatch(file, nullptr, true, nullptr)->folder);
  }
  return folders;
}

bool AImport::doAction(File& file, ActionEnvironment& environment) {
  debugLog("processAction AImport %s file: %s%s action nr : %i (tempfile %s) %x", importTypeName(importType()),
           file.folder, file.name, file.actionIndex(), file.tempName, traceAddress(&file));
  const QuorvanePoster poster(*this);
  poster.requestMetaData(file);
  // A refused upload ends the action before any import, with the temporary copy left in place.
  if (!poster.uploadMetaData(file, 0)) return false;
  std::vector<FolderNode*> folders = searchFolders(file);
  std::erase(folders, nullptr);
  // Evaluated only by the types that need a search folder, so a font import runs without one.
  const auto firstSearchFolder = [&]() -> const FolderNode& {
    if (folders.empty()) throwFail("The import has no search folder");
    return *folders.front();
  };
  const auto destination = [this]() -> FolderNode& {
    if (!destinationFolder) throwFail("The import needs a destination folder");
    return *destinationFolder;
  };

  // Stays true for the order list and Medienet types whatever isCopy says; the font and activation
  // types keep the temporary copy when isCopy is set.
  bool deleteCopy = true;
  switch (importType()) {
    case typeStoreLink:
      // Returns directly, so the removal of the temporary copy below is not reached for this type.
      return storeLink(*this, file, folders);
    case importInDesignDocument:
    case importInDesignLanguageId:
      throwFail("The import type \"%s\" needs the InDesign worker, which this installation does not have",
              importTypeName(importType()));
    case typeFont:
      if (!environment.services.importFont) {
        throwFail("The import type \"%s\" needs the font library, which this installation does not have",
                importTypeName(importType()));
      }
      environment.services.importFont(file);
      deleteCopy = !isCopy;
      break;
    case typeActivationXml:
      activationXML(ownModel(), file, folders, destination());
      deleteCopy = !isCopy;
      break;
    case typeActivateOtherFile:
      activateOtherFile(*this, file, folders, destination());
      deleteCopy = !isCopy;
      break;
    case typeActivateIndesignPage:
      activateIndesignPage(*this, file, destination());
      deleteCopy = !isCopy;
      break;
    default: {
      const QByteArray delivery = readDelivery(file);
      if (importType() == typeOrderList) {
        importOrderList(*this, file, delivery, firstSearchFolder(), destination(),
                        environment.services.actionStepLogger);
      } else if (importType() == typeMedienet) {
        processMedienet(*this, file, delivery, firstSearchFolder(), destination());
      }
      file.setText(QString(), false);
    }
  }
  if (deleteCopy) QFile::remove(file.tempName);
  return true;
}

}  // namespace actions
