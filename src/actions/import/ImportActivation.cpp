/*
 * Takes a file on disc into the destination folder's flow. Each entry point settles a file, a name
 * and an accepting template of the destination, then calls activate, which passes them to the
 * intake. activateOtherFile and activateIndesignPage deal with the trigger first, through
 * afterTriggerMoved; activationXML does not move it. A null from activate becomes an exception, so
 * a normal return means the file was taken in, except when activationXML skips an item that is not
 * stored.
 */
#include "actions/import/ImportActivation.h"

#include "actions/XmlDocument.h"
#include "actions/import/AImport.h"
#include "actions/import/ActivationDocument.h"
#include "actions/import/ImportDelivery.h"
#include "actions/import/ImportFileSearch.h"
#include "actions/split/SplitPageList.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "engine/intake/Intake.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/scan/FoundFile.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/files/StoredItemCodes.h"
#include "model/scan/SubFolder.h"
#include "model/flow/TemplateNode.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <optional>

namespace actions {
namespace {

// Item-code fields of a stored InDesign document.
constexpr int indesignPathField = 123;
constexpr int indesignNameField = 125;
// A page range longer than this in an item code is refused.
constexpr int maxActivatedPages = 10'000;

// A name that a template of the folder accepts and checks, with what the
// check read from it.
struct CheckedName {
  int templateIndex = -1;
  QString itemCode;
  QString projectCode;
  // First and last position of the item code in the name, both inclusive. An empty code has
  // itemEnd one below itemStart.
  int itemStart = -1;
  int itemEnd = -1;
};

// A template must pass twice: its pattern has to match, and intake::checkfile has to accept a
// throwaway File set up as if the name had arrived in the folder. A template that fails either
// test is passed over and the next one is tried.
std::optional<CheckedName> checkedAcceptance(FolderNode& folder, const QString& name) {
  int index = 0;
  for (FlowNode* child : folder.children()) {
    auto* node = dynamic_cast<templateType*>(child);
    if (!node) continue;
    if (node->filenameTemplate && node->filenameTemplate->matchFileName(name)) {
      File trial;
      trial.setFileTemplate(node);
      trial.hotFolder = &folder;
      trial.folder = platform::withTrailingSeparator(folder.path());
      if (intake::checkfile(trial, name, nullptr)) {
        return CheckedName{index, trial.itemCode, trial.projectCode, trial.itemCodeStart, trial.itemCodeEnd};
      }
    }
    // Reached by refused templates too, but not by children of other kinds, so the index is a
    // position among the folder's templates.
    ++index;
  }
  return std::nullopt;
}

// Takes the file at `path` into the folder's flow under `name`; null when
// the folder's templates refuse it (`error` says why).
File* activate(const QString& path, const QString& name, int templateIndex, FolderNode& folder, QString& error) {
  const QFileInfo info(path);
  FoundFile found(name, std::uint64_t(std::max<qint64>(info.size(), 0)), FoundFile::fileTime(info));
  found.templateIndex = std::uint32_t(templateIndex);
  return intake::handOverFile(found, folder, path, &error);
}

QString replacedItemCode(const QString& name, const CheckedName& checked, const QString& text) {
  // A range that does not fit the name leaves it unchanged. With itemStart 4, an itemEnd of 3 is
  // an empty code and passes, while 2 is refused, as is an end at or past the name's length.
  if (checked.itemStart < 0 || checked.itemEnd < checked.itemStart - 1 || checked.itemEnd >= name.size()) return name;
  return replacedPageName(name, checked.itemStart, checked.itemEnd, text);
}

// Every hot folder of the configuration and the action's search folders.
std::vector<const FolderNode*> activationRoots(const FlowModel& model, const std::vector<FolderNode*>& searchFolders) {
  std::vector<const FolderNode*> roots(searchFolders.begin(), searchFolders.end());
  for (const auto& folder : model.folders()) {
    if (folder->isSourceFolder()) roots.push_back(folder.get());
  }
  return roots;
}

// The trigger goes to its fail path first: it stays as the record of the activation.
void moveTriggerToFailPath(const AImport& action, File& file) {
  if (action.isCopy) return;
  const QFileInfo failPath(file.failFile);
  deliverImported(action, file.tempName, failPath.path(), failPath.fileName(), true);
}

// The move stands outside the try block: when the move itself fails, movedToFail stays as it was.
// Once the trigger is moved, a CWException from the body sets the flag and is thrown on, so that
// the failure still reaches the caller.
template <class Body>
void afterTriggerMoved(const AImport& action, File& file, Body body) {
  moveTriggerToFailPath(action, file);
  try {
    body();
  } catch (const CWException&) {
    // Its failure needs no second move.
    if (!action.isCopy) file.movedToFail = true;
    throw;
  }
}

// The trigger's item code read as pages ("3-5", "2,9" or "7") on a project with pages.
std::vector<int> pagesOf(QString& itemCode) {
  // itemCode is changed too: it becomes the first page, the code under which the caller looks up
  // the document. "3-5" gives pages 3, 4, 5 and code "3"; "2,9" gives 2, 9 and "2". Text that is
  // no number counts as page 0.
  std::vector<int> pages;
  const qsizetype dash = itemCode.indexOf(QLatin1Char('-'));
  if (dash >= 0) {
    const int first = itemCode.left(dash).toInt();
    const int last = itemCode.mid(dash + 1).toInt();
    // Subtracting in 64 bits keeps a huge range from overflowing. "1-10000" is 10,000 pages and
    // passes; "1-10001" is refused.
    if (qint64(last) - first >= maxActivatedPages) throwFail("Too many pages in itemcode %s", itemCode);
    for (int page = first; page <= last; ++page) pages.push_back(page);
    itemCode = QString::number(first);
  } else if (itemCode.contains(QLatin1Char(','))) {
    const QStringList items = itemCode.split(QLatin1Char(','));
    if (items.size() > maxActivatedPages) throwFail("Too many pages in itemcode %s", itemCode);
    for (const QString& item : items) pages.push_back(item.toInt());
    itemCode = QString::number(pages.front());
  } else {
    pages.push_back(itemCode.toInt());
    itemCode = QString::number(pages.front());
  }
  return pages;
}

}  // namespace

void activationXML(const FlowModel& model, File& file, const std::vector<FolderNode*>& searchFolders,
                   FolderNode& destination) {
  const XmlDocumentPtr document = loadXMLDocument(file.tempName);
  const ActivationRequest request = readActivationDocument(document.get());
  // Checked with the name as the document gives it, before a new item code goes in, because the
  // replacement needs the code's position in that name.
  const std::optional<CheckedName> checked = checkedAcceptance(destination, request.name);
  if (!checked) throwW("%s does not match any templates in %s", request.name, destination.path());
  if (request.itemMustExist) {
    storedItemCodesType& items = ownModelOf(file).itemCodeList();
    // Held for the lookup only, and released before the search for the file begins.
    std::lock_guard lock(items.mutex());
    if (!items.lookup(checked->itemCode, checked->projectCode, false)) {
      debugLog("AImport::activationXML %s itemcode %s not found in db so action is skipped", file.name,
               checked->itemCode);
      // Not a failure: doAction carries on and removes the trigger unless isCopy is set.
      return;
    }
  }
  QString located;
  if (isActivationPath(request.path)) {
    if (QFileInfo(request.path).isFile()) located = request.path;
  } else if (request.path != QLatin1String("..") && request.path != QLatin1String(".")) {
    // Goes from the last search folder to the first and stops at a hit: when two folders hold the
    // name, the later one in the list wins.
    for (auto folder = searchFolders.rbegin(); folder != searchFolders.rend() && located.isEmpty(); ++folder) {
      const QString candidate = platform::withTrailingSeparator((*folder)->path()) + request.path;
      if (QFileInfo(candidate).isFile()) located = candidate;
    }
  }
  if (located.isEmpty()) throwAt(request.path, "Could not find %s", request.path);
  // The document comes from outside: it may name only files of the configuration's folders.
  if (!liesInside(located, activationRoots(model, searchFolders))) {
    writelog("Activation of %s refused: it lies outside every hot folder and search folder", located);
    throwFailAt(request.path, "Activation path %s lies outside every hot folder and search folder", request.path);
  }
  // An empty newitemcode still counts as given; only a missing one keeps the name as it is. The
  // template stays the one found for the original name.
  const QString name = request.newItemCode ? replacedItemCode(request.name, *checked, *request.newItemCode) : request.name;
  QString error;
  if (!activate(located, name, checked->templateIndex, destination, error)) {
    throwW("%s does not match any templates in %s (error : 2)", file.name, destination.path());
  }
  file.setText(name, false);
  debugLog("AImport::activationXML activated %s as %s", located, name);
}

void activateOtherFile(AImport& action, File& file, const std::vector<FolderNode*>& searchFolders,
                       FolderNode& destination) {
  afterTriggerMoved(action, file, [&] {
    const FileSearch search{action.regex, action.findFile, action.searchText, action.replaceText};
    const QString path = findFileByRegex(search, file, searchFolders, QStringLiteral("$fullpath"));
    if (!QFileInfo(path).isFile()) throwAt(path, "Could not find %s", path);
    const QString name = QFileInfo(path).fileName();
    const int index = destination.matchingTemplate(name);
    if (index < 0) throwAt(path, "%s does not match any templates in %s", path, destination.path());
    QString error;
    if (!activate(path, name, index, destination, error)) {
      throwW("%s does not match any templates in %s (error : %s)", file.name, destination.path(), error);
    }
  });
}

void activateIndesignPage(AImport& action, File& file, FolderNode& destination) {
  afterTriggerMoved(action, file, [&] {
    // A local copy, because pagesOf cuts it down to the first page; file.itemCode keeps the full
    // text.
    QString itemCode = file.itemCode;
    std::vector<int> pages;
    if (file.project->hasPages()) pages = pagesOf(itemCode);
    std::optional<QString> path;
    std::optional<QString> documentName;
    {
      storedItemCodesType& items = ownModelOf(file).itemCodeList();
      // entry is used only under this lock; path and documentName are copied out so that the file
      // checks and the hand-over below run without it.
      std::lock_guard lock(items.mutex());
      const itemCodeEntry* entry = items.lookup(itemCode, file.projectCode, false);
      if (!entry) {
        throwFail("No information stored for projectcode '%s' with itemcode '%s'", file.projectCode, itemCode);
      }
      path = entry->getMeta(indesignPathField);
      documentName = entry->getMeta(indesignNameField);
    }
    if (!path) throwFail("No path to indesign file stored for itemcode %s projectcode %s", itemCode, file.projectCode);
    if (!QFileInfo(*path).isFile()) throwAt(*path, "Could not find %s", *path);
    if (!documentName) {
      throwFail("No name for indesign file stored for itemcode %s projectcode %s", itemCode, file.projectCode);
    }
    const std::optional<CheckedName> checked = checkedAcceptance(destination, *documentName);
    if (!checked) throwW("%s does not match any templates in %s", *documentName, destination.path());
    QString pageText;
    // Each page becomes a range of its own with a trailing comma: pages 3, 4 and 5 give
    // "3:3,4:4,5:5,". This text goes in place of the item code in the stored name.
    for (const int page : pages) pageText += QStringLiteral("%1:%1,").arg(page);
    const QString name = replacedItemCode(*documentName, *checked, pageText);
    QString error;
    if (!activate(*path, name, checked->templateIndex, destination, error)) {
      throwW("%s does not match any templates in %s (error : 2)", file.name, destination.path());
    }
    debugLog("AImport::activateIndesignPage activated %s as %s", *path, name);
  });
}

// The file handed over is the temporary copy of source itself, not a duplicate made here.
// destinationFolder is tested because the caller passes only the action, whose folder may be null.
File* matchTemplateFile(AImport& action, const QString& name, File& source) {
  if (!action.destinationFolder) throwFail("The import needs a destination folder");
  FolderNode& destination = *action.destinationFolder;
  const std::optional<CheckedName> checked = checkedAcceptance(destination, name);
  if (!checked) throwW("%s does not match any templates in %s", name, destination.path());
  QString error;
  File* made = activate(source.tempName, name, checked->templateIndex, destination, error);
  if (!made) throwW("%s does not match any templates in %s (error : %s)", name, destination.path(), error);
  return made;
}

}  // namespace actions
