/*
 * Carries out the package elements of a Quorvane document on the files in work and the waiting
 * files. A package finds its file, or activates a waiting one, and then either reports a status or
 * confirms an upload; a receipt lets the files sent with an outgoing package go on; a replacement
 * is added to the file activated last. Files that are finished are taken out under the
 * active-files lock into a local list that owns them, and are destroyed after the function's own
 * lock scope ends. The remembered temp path of the activated file links a package to its later
 * replacements.
 */
#include "model/quorvane/QuorvanePackageElements.h"

#include "app/Logs.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileModel.h"
#include "model/files/FileQueues.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/ModelLookups.h"
#include "model/quorvane/PackageReceipts.h"
#include "model/quorvane/QuorvaneDocuments.h"
#include "model/quorvane/QuorvaneReply.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/TemplateNode.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QFile>

namespace quorvanepackages {

namespace {

// The waiting file that the last PACKAGE without a direct match activated,
// found by its temp path: the file may have left the files in work
// (delivered, failed, removed) since, and activation keeps temp paths unique
// among the files in work.
File* findCurrentPackageFile(QuorvaneDocuments& documents, const ActiveFiles& active) {
  const QString& tempPath = documents.packageFile();
  // Without this test an empty path would match the first record that has no temp name.
  if (tempPath.isEmpty()) return nullptr;
  for (const auto& record : active.records()) {
    if (record->tempName.compare(tempPath, Qt::CaseInsensitive) == 0) return record.get();
  }
  return nullptr;
}

// Item codes become part of file names: only plain names are taken.
bool acceptableItemCode(const QString& code) {
  // Two dots in a row are refused anywhere in the code, so "A..1" is turned down as well.
  return !code.isEmpty() && platform::isPlainFileName(code) && !code.contains(QStringLiteral(".."));
}

// Searches twice: first by guid, then by name, folder and hash. The second search also runs when a
// guid was given but no file in work carries it.
File* findDirectMatch(const ActiveFiles& active, const QString& fileName, const QString& folder, const QString& hash,
                      const CGuid& guid) {
  if (!guid.isNull()) {
    for (const auto& record : active.records()) {
      if (record->extras().waitGuid != guid) continue;
      // The guid alone decides. A different hash is logged, and the file is still the match.
      if (record->hash.compare(hash, Qt::CaseInsensitive) != 0) {
        debugLog("QuorvanePackage: hashvalue %s for %s%s guid %s differs from package hash %s file %x parent %x",
                 record->hash, record->folder, record->name, guid.toString(), hash, 0, 0);
      }
      return record.get();
    }
  }
  for (const auto& record : active.records()) {
    File& file = *record;
    // renameItemCode() keeps the former name in packageName, so a package that still uses the old
    // file name finds the renamed file.
    const bool named = file.extras().packageName.compare(fileName, Qt::CaseInsensitive) == 0 ||
                       file.name.compare(fileName, Qt::CaseInsensitive) == 0;
    if (!named || file.folder.compare(folder, Qt::CaseInsensitive) != 0) continue;
    if (file.hash == hash && file.fileTemplate() != nullptr) return &file;
    // A record with the right name and folder but another hash or no template is only logged, and
    // the search goes on to the next one.
    QString why;
    if (file.hash != hash) why += platform::formatText("hash does not match existing file (with hash %s)", file.hash);
    if (file.fileTemplate() == nullptr) why += QStringLiteral(" parent is NULL");
    debugLog("QuorvanePackage: %s", why);
  }
  return nullptr;
}

// Replaces the item code inside the file name, where itemCodeStart and itemCodeEnd are both
// inclusive. With "A12_p1.pdf", start 0, end 2 and the new code "B7", the name becomes "B7_p1.pdf"
// and the end becomes 0 + 2 - 1 = 1. A refused code leaves the file as it was.
void renameItemCode(File& file, const QString& newCode) {
  if (!acceptableItemCode(newCode)) {
    writelog("QuorvanePackage: itemcode \"%s\" for %s%s refused, it is no plain file name", newCode, file.folder, file.name);
    return;
  }
  const int start = file.itemCodeStart;
  const int end = file.itemCodeEnd;
  // Equal positions are valid and mean a code of one character. The end must lie inside the name,
  // since it is the index of the code's last character.
  if (start < 0 || end < start || end >= file.name.size()) {
    writelog("QuorvanePackage: the itemcode of %s%s has no known place in its name, not renamed", file.folder, file.name);
    return;
  }
  const QString newName = file.name.left(start) + newCode + file.name.mid(end + 1);
  debugLog("QuorvanePackage: renaming waiting file %s%s to %s", file.folder, file.name, newName);
  if (WaitFile* waitFile = file.extras().waitFile) {
    waitFilesType& waiting = *waitFile->list;
    // The entry's name and code change under the list's own mutex and resort() follows at once, so
    // other users of the list do not meet an entry in the wrong place.
    std::lock_guard lock(waiting.mutex());
    waitFile->name = newName;
    waitFile->itemCode = newCode;
    waiting.resort(waitFile);
  }
  // The old name has to be saved before name is overwritten two lines below.
  file.editExtras().packageName = file.name;
  file.itemCode = newCode;
  file.name = newName;
  file.itemCodeEnd = start + int(newCode.size()) - 1;
}

// Marks the status as arrived and, if the file's state allows it, restarts the file at the action
// that waits for it. Without an action for this status the file stays untouched. The mark outlives
// this call: packageReceipt() looks for it when a file's receipt comes after its status.
void statusArrived(File& file, ModelServices& services, int status, std::vector<std::unique_ptr<File>>& leaving) {
  debugLog(" found waiting File! %x", 0);
  const std::vector<ActionNodeBase*> actions =
      file.fileTemplate() ? file.fileTemplate()->actions() : std::vector<ActionNodeBase*>{};
  int found = -1;
  // Searched from the end, so if actions 1 and 3 wait for the same status, 3 is chosen.
  for (int i = int(actions.size()) - 1; i >= 0; --i) {
    if (const ActionNodeBase* action = actions[std::size_t(i)]; action && action->quorvaneWaitStatus() == status) {
      found = i;
      break;
    }
  }
  if (found == -1) {
    debugLog("QuorvanePackage: WITHOUT matching wait status!");
    return;
  }
  debugLog(" WITH matching wait status: %i!", status);
  // The list of marks may be shorter than the list of actions, hence the test before writing.
  if (found < file.extras().statusCodeChange.size()) file.editExtras().statusCodeChange[found] = 1;
  ActionNodeBase* const waitingAction = actions[std::size_t(found)];
  const bool keeps = waitingAction->keepsFileAfterStatus();
  // If the action does not keep the file, its waiting entry has served its purpose. The backup
  // goes first, while the entry can still be used, and the pointer is cleared last so that nothing
  // reaches the removed entry through the file.
  if (WaitFile* waitFile = file.extras().waitFile; !keeps && waitFile != nullptr) {
    waitFile->deleteBackUpFile();
    waitFile->list->remove(waitFile);
    file.editExtras().waitFile = nullptr;
  }
  const int state = file.state();
  // In other states the file keeps its place and only the mark set above remains.
  if (state != fileWaiting && state != fileRetryWait && state != fileUploadQueue) return;
  // A waiting file always goes on. One in the retry or upload queue is pulled out only if the
  // action keeps the file; otherwise it stays there and a log line tells why.
  if (state == fileWaiting || keeps) {
    file.setActionIndex(found);
    file.waitType = waitNone;
    file.setState(fileReady);
    waitingAction->forwardStatus(file, services, found, status, leaving);
    // Woken last, when the action index and the ready state are already in place for the queue.
    wakeFileQueue(file, FileQueue::performAction);
  } else {
    writelog("QuorvanePackage: Could not activate file %s%s because it is in upload or retry queue", file.folder, file.name);
  }
}

// Handles the answer to an upload. A waiting file with a positive answer either goes on to its
// next action or leaves the files in work; with a negative answer it stays waiting. A file that
// was not waiting is sent back to the upload queue whatever the answer was.
void uploadConfirmed(QuorvaneDocuments& documents, File& file, bool confirmed, std::vector<std::unique_ptr<File>>& leaving) {
  documents.noteConfirmation(platform::tickCount());
  // The confirmation can overtake the receipt of the package. It then stands in for the receipt,
  // and the file counts as waiting from here on.
  if (file.state() == fileAwaitingReceipt) {
    debugLog("QuorvanePackage: no packagereceipt for this file %s%s %i", file.folder, file.name, file.state());
    file.setState(fileWaiting);
  }
  if (file.state() != fileWaiting) {
    debugLog("QuorvanePackage: file is in wrong state %s%s %i", file.folder, file.name, file.state());
    file.waitType = waitNone;
    file.setState(fileUploadQueue);
    wakeFileQueue(file, uploadQueue(0));
    return;
  }
  debugLog("QuorvanePackage: WITH matching file %s%s waiting for upload confirmation", file.folder, file.name);
  if (!confirmed) return;
  // Called before the action index moves, because the hook expects the file still at its upload
  // action.
  if (documents.hooks().uploadConfirmed) documents.hooks().uploadConfirmed(file);
  if (const ActionNodeBase* action = file.getCurrentAction()) {
    // A status of -1 means that this upload sets none; any other value wakes the files that wait
    // for it on the same item and project codes.
    if (const int status = action->statusToSet(file); status != -1) {
      documents.model().statusCodeList().activateWaiting(file.itemCode, file.projectCode, status);
    }
  }
  if (const ActionNodeBase* action = file.getCurrentAction(); action && action->keepsFileAfterStatus()) {
    file.setActionIndex(file.actionIndex() + 1);
    file.waitType = waitNone;
    file.setState(fileReady);
    wakeFileQueue(file, FileQueue::performAction);
  } else {
    // A temp file that is already gone is no error. If it cannot be deleted, that is logged and
    // the file still leaves.
    if (!file.tempName.isEmpty() && QFile::exists(file.tempName) && !QFile::remove(file.tempName)) {
      writelog("Could not delete temporary file %s", file.tempName);
    }
    // Ownership passes to the caller's list, so the reference stays valid until the caller clears
    // that list.
    leaving.push_back(documents.model().activeFiles().take(file));
  }
}

}  // namespace

// Asking also registers: the first call for an id adds it and gives false, and later calls give
// true while the receipt is listed.
bool receiptKnown(packageReceiptsType& receipts, const QString& packageId) { return receipts.add(packageId); }

// Type 2 moves an item between two projects and touches no single file. Every other type names one
// file by guid or by name, folder and hash, and is worked off in a fixed order: find or activate
// the file, rename its item code, then apply the status or the upload confirmation.
void package(QuorvaneDocuments& documents, const QuorvaneElement& element) {
  if (element.intAttribute(QStringLiteral("type"), 0) == 2) {
    // An item moved between projects on Quorvane.
    FlowModel& model = documents.model();
    const int source = element.intAttribute(QStringLiteral("ref_source_project_id"));
    const int target = element.intAttribute(QStringLiteral("ref_destination_project_id"));
    const QString oldCode = element.attribute(QStringLiteral("ref_source_item_alias")).value_or(QString());
    const QString newCode = element.attribute(QStringLiteral("ref_destination_item_alias")).value_or(QString());
    debugLog("QuorvanePackage: type 2 package ref_source_project_id=%i ref_destination_project_id=%i "
             "ref_source_item_alias=%s newItemCode=%s",
             source, target, oldCode, newCode);
    // The lookup gives a reference to the model's nullProject when the id is unknown, so the test
    // compares addresses.
    if (&findProjectById(model, source) == &model.nullProject) {
      writelog("In move package from Quorvane source project is not defined in Quorvane id : %i", source);
    } else if (&findProjectById(model, target) == &model.nullProject) {
      writelog("In move package from Quorvane target project is not defined in Quorvane id : %i", target);
    } else if (oldCode.isEmpty()) {
      writelog("In move package from Quorvane source itemcode is empty");
    } else if (newCode.isEmpty()) {
      writelog("In move package from Quorvane destination itemcode is empty");
    } else {
      const ActiveFilesLock files = model.activeFiles().lock();
      documents.waitFiles().moveItem(findProjectById(model, source), findProjectById(model, target), oldCode, newCode);
    }
    return;
  }
  const QString fileName = element.attribute(QStringLiteral("filename")).value_or(QString());
  const QString folder = element.attribute(QStringLiteral("name")).value_or(QString());
  const QString hash = element.attribute(QStringLiteral("hash")).value_or(QString());
  const CGuid guid = CGuid::fromString(element.attribute(QStringLiteral("guid")).value_or(QString()));
  const int status = element.intAttribute(QStringLiteral("statuscode"), 0);
  std::vector<std::unique_ptr<File>> leaving;
  {
    ActiveFiles& active = documents.model().activeFiles();
    const ActiveFilesLock files = active.lock();
    debugLog("QuorvanePackage: package found, %s%s hash %s", folder, fileName, hash);
    File* match = findDirectMatch(active, fileName, folder, hash, guid);
    // Only a package with a status of 1 or more may activate a waiting file. A missing status
    // reads as 0, and without a direct match such a package ends below.
    if (match == nullptr && status >= 1) {
      File* activated = nullptr;
      if (WaitFile* waiting = documents.waitFiles().find(guid, fileName, folder, hash)) {
        activated = waiting->activate(nullptr, true);
      }
      // Overwritten even when nothing was activated, so that later replacements do not land in the
      // file of an earlier package.
      documents.packageFile() = activated ? activated->tempName : QString();
      match = activated;
    }
    if (match == nullptr) {
      debugLog("QuorvanePackage: no Matching file");
      return;
    }
    if (const auto itemCode = element.attribute(QStringLiteral("itemcode"));
        itemCode && itemCode->compare(match->itemCode, Qt::CaseInsensitive) != 0) {
      // Done before the status is applied, so the actions that follow already see the new name. A
      // code that differs only in case does not rename the file.
      renameItemCode(*match, *itemCode);
    }
    // The status goes first. An uploadconfirmation is looked at only if there is no status or the
    // file keeps no status marks, and it counts only while the file stands at a Quorvane upload.
    if (status >= 1 && !match->extras().statusCodeChange.isEmpty()) {
      statusArrived(*match, documents.services(), status, leaving);
    } else if (const auto confirmation = element.attribute(QStringLiteral("uploadconfirmation"));
               confirmation && match->getCurrentAction() != nullptr &&
               match->getCurrentAction()->kind() == actionUploadQuorvane) {
      uploadConfirmed(documents, *match, *confirmation == QStringLiteral("1"), leaving);
    }
    for (const auto& gone : leaving) {
      // The path is forgotten along with its file, because a later file in work could be given the
      // same temp path. This has to happen under the lock that guards the path.
      if (gone && gone->tempName.compare(documents.packageFile(), Qt::CaseInsensitive) == 0) documents.packageFile().clear();
    }
  }
  documents.waitFiles().finishFileWork();
  // Deleted outside the lock: a File removes its monitor row as it goes.
  leaving.clear();
}

// Quorvane confirms one of our outgoing packages. The id stops being awaited, the receipts that
// package carried are dropped, and each file that was waiting for this receipt goes on according
// to its current action: it waits for a further answer, resumes, or leaves the files in work.
void packageReceipt(QuorvaneDocuments& documents, const QuorvaneElement& element) {
  const QString id = element.attribute(QStringLiteral("packageid")).value_or(QString());
  if (!id.isEmpty() && id.compare(documents.awaitedPackageId(), Qt::CaseInsensitive) == 0) {
    documents.setAwaitedPackageId(QString());
  }
  // Runs for every confirmed id, not only for the awaited one.
  documents.receipts().removeConfirmed(id);
  std::vector<std::unique_ptr<File>> leaving;
  {
    ActiveFiles& active = documents.model().activeFiles();
    const ActiveFilesLock files = active.lock();
    for (File* file : active.filesInState(fileAwaitingReceipt)) {
      if (file->guid != id) continue;
      // Without a template the file has no actions to go on with, so it leaves.
      if (file->fileTemplate() == nullptr) {
        leaving.push_back(active.take(*file));
        continue;
      }
      file->editExtras().statusPackage = true;
      ActionNodeBase* action = file->getCurrentAction();
      // A file without a current action gets -1, matches neither of the first two cases and ends
      // in the last branch, which steps past the current index.
      const int kind = action ? action->kind() : -1;
      if (kind == actionUploadQuorvane || kind == actionAddProject) {
        // The receipt only proves that the package arrived. An upload now waits for its
        // confirmation, which uploadConfirmed() expects in this state.
        file->setState(fileWaiting);
      } else if (action && action->waitsForQuorvaneStatus()) {
        file->setState(fileWaiting);
        bool resumed = false;
        if (!file->extras().statusCodeChange.isEmpty()) {
          if (file->actionIndex() < file->actionCount()) {
            // Clears the mark of the current action, so the search below can only find a status
            // that arrived for another one. With marks 0, 1, 1 and the file at action 1 they
            // become 0, 0, 1, and the file resumes at action 2.
            if (file->actionIndex() < file->extras().statusCodeChange.size()) file->editExtras().statusCodeChange[file->actionIndex()] = 0;
            for (int i = 0; i < file->extras().statusCodeChange.size(); ++i) {
              // The first mark found wins, counted from the start of the list.
              if (file->extras().statusCodeChange[i] != 0) {
                file->setActionIndex(i);
                file->setState(fileReady);
                wakeFileQueue(*file, FileQueue::performAction);
                resumed = true;
                break;
              }
            }
          }
        } else {
          // A file without a hot folder has no setting to ask, so it replaces nothing.
          const ReplaceMode replaceMode = file->hotFolder ? file->hotFolder->settings.replaceexisting : replaceNone;
          // The waiting entry is made while the file still belongs to the files in work; the file
          // is taken out just below.
          documents.waitFiles().addWaitFile(*file, replaceMode);
        }
        // A resumed file must stay, because its queue has already been woken for it.
        if (!resumed) leaving.push_back(active.take(*file));
      } else {
        // For other actions the receipt completes the step. With two actions and the file at index
        // 1 the index becomes 2, which is past the last action, so the file leaves.
        file->setActionIndex(file->actionIndex() + 1);
        if (file->actionIndex() < file->actionCount()) {
          file->setState(fileReady);
          wakeFileQueue(*file, FileQueue::performAction);
        } else {
          leaving.push_back(active.take(*file));
        }
      }
    }
    for (const auto& gone : leaving) {
      // As in package(), a file that leaves must not remain the target of later replacements.
      if (gone && gone->tempName.compare(documents.packageFile(), Qt::CaseInsensitive) == 0) documents.packageFile().clear();
    }
  }
  documents.waitFiles().finishFileWork();
  debugLog("QuorvanePackageReceipt %s confirmed, %i files left the files in work", id, int(leaving.size()));
  leaving.clear();
}

// Adds one text change to the file that an earlier package activated. If there is none, or it has
// left the files in work since, the change is logged and dropped. Changes pile up in document
// order.
void replacement(QuorvaneDocuments& documents, const QuorvaneElement& element) {
  const ActiveFiles& active = documents.model().activeFiles();
  const ActiveFilesLock files = active.lock();
  File* file = findCurrentPackageFile(documents, active);
  if (file == nullptr) {
    debugLog("No wait file to insert replacenment into");
    return;
  }
  // The text change is kept in its XML form for the PDF tools, with the
  // attributes a change reads (escaped: the values are Quorvane's text).
  QString text = QStringLiteral("<replacement");
  for (const char* key : {"orgtext", "newtext", "replacementtype", "newfontname", "newcolor", "fontsize",
                          "newfontsize", "rotation", "x", "y", "width", "newx", "newy"}) {
    // An absent attribute is left out instead of written empty, so a reader can tell the two
    // apart.
    if (const auto value = element.attribute(QLatin1String(key))) {
      // Both parts go in through a single arg() call, so a "%1" inside the received text stays
      // text. The escaping also covers quotes, which would otherwise end the attribute early.
      text += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(key), value->toHtmlEscaped());
    }
  }
  file->editExtras().replacements.push_back(text + QStringLiteral("/>"));
}

// Stores one metadata value for the item of the file whose reply is being read. It is ignored
// without such a file, with an id below 1 (a missing id reads as 0), or if the file's current
// action does not list that field.
void itemProperty(const QuorvaneElement& element, File* metaFile) {
  const int id = element.intAttribute(QStringLiteral("item_property_id"), 0);
  if (id < 1 || metaFile == nullptr) return;
  const ActionNodeBase* action = metaFile->getCurrentAction();
  if (action == nullptr || !action->listsMetaField(id)) return;
  const QString data = element.attribute(QStringLiteral("data")).value_or(QString());
  debugLog("item_property %s %s %i %s", metaFile->itemCode, metaFile->projectCode, id, data);
  storedItemCodesType& items = ownModelOf(*metaFile).itemCodeList();
  // Held across lookup, change and mark, so the entry cannot be altered by another thread in
  // between.
  std::lock_guard lock(items.mutex());
  if (itemCodeEntry* entry = items.lookup(metaFile->itemCode, metaFile->projectCode, true)) {
    entry->setMeta(id, data);
    items.markChanged();
  }
}

// Looks every project up again by its code, because the stored pointers still lead to the replaced
// records. It must run before those records are destroyed, with the active-files lock held by the
// caller.
void repointProjects(FlowModel& model, waitFilesType& waiting) {
  for (const auto& record : model.activeFiles().records()) {
    ProjectType& project = findProjectByCode(model, record->projectCode);
    record->project = &project;
    serverFolderType* group = getServerFolder(model, project);
    // A group that no longer exists is written as null to clear the old pointer. Extras are opened
    // for editing only if there is a group to set or one to clear.
    if (group || record->extras().projectGroup) record->editExtras().projectGroup = group;
  }
  // Waiting entries get only their project renewed here.
  for (WaitFile* entry : waiting.entries()) {
    entry->project = &findProjectByCode(model, entry->projectCode);
  }
}

}  // namespace quorvanepackages
