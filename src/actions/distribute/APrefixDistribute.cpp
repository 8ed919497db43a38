// The distribution of a file (kind 7): a base target from the folder prefix
// list (or the destination folder, or the next folder in turn), a sub folder
// from the file by the distribution type, then delivery, copies under
// several names, or the archive unpacked into the target.
#include "actions/UnpackArchive.h"
#include "model/flow/ActionEnvironment.h"
#include "model/settings/ModelServices.h"
#include "actions/distribute/APrefix.h"
#include "actions/distribute/DistributeSubFolder.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "actions/rename/RenameRules.h"

#include "app/CWException.h"
#include "app/FolderChain.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "engine/FieldPosition.h"
#include "engine/MoveCopy.h"
#include "engine/copy/Delivery.h"
#include "engine/processing/FilesInWork.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/files/FileModel.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/files/StoredItemCodes.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace actions {
namespace {

// A sub folder that is gone or on its way out counts as missing.
bool presentIn(FolderNode& folder, const QString& directory) {
  // The lock is held until the fields of `found` have been read, because the pointer leads into
  // the folder tree.
  std::lock_guard tree(folder.treeLock());
  const subFolderType* found = folder.findTargetFolder(directory, false);
  // One missed scan is tolerated: with 0 or 1 the folder is still present, with 2 it counts as
  // gone.
  return found && !found->mirror.toDelete && found->scan.missedScans < 2;
}

// A base folder that mirrors a source tree (normal mirror, with sub folders)
// gets its sub folders from the mirror function, not from the distribution:
// a file whose folder is not there yet waits for it.
void checkMirroredTarget(const File& file, FolderNode& base, const QString& subFolder) {
  if (subFolder.isEmpty() || base.settings.mirror != mirrorNormal) return;
  {
    // The locks end with this block, since presentIn takes the tree lock itself. A base without
    // any known sub folder is not held back for the mirror function.
    std::lock_guard tree(base.treeLock());
    std::lock_guard root(base.rootSubFolder.lock());
    if (base.rootSubFolder.children.empty()) return;
  }
  if (presentIn(base, platform::joinPath(base.path(), subFolder))) return;
  // If the source folder is gone as well, the mirror function has nothing to create the target
  // from, so the file fails instead of waiting.
  if (!file.hotFolder || !presentIn(*file.hotFolder, file.folder)) {
    throwFail("Originating subfolder has been deleted %s", file.folder);
  }
  // throwW puts the file on its retry path, and a later run finds the folder once it has been
  // mirrored.
  throwW("Waiting for mirror function to create target folder %s %x", platform::joinPath(base.path(), subFolder),
         traceAddress(&base));
}

}  // namespace

// Runs in a fixed order: metadata, optional early rename, base target, sub folder, folder check,
// then exactly one of duplicate, unzip or plain delivery. A false result from a step is passed on
// at once; failures found here are thrown.
bool APrefix::doAction(File& file, ActionEnvironment& environment) {
  debugLog("processAction %s file: %s%s action nr : %i %x", "Distribute ", file.folder, file.name, file.actionIndex(),
           traceAddress(&file));
  // The working name: the rename rules and the prefix match may change it, while file.name stays
  // the reference for the duplicate functions.
  QString newName = file.name;
  // Clears the path an earlier action may have left, so that a stop before the target is known
  // does not leave a stale one.
  file.editExtras().alternativeTargetPath.clear();
  const QuorvanePoster poster(*this);
  poster.requestMetaData(file);
  FolderNode* renamedTarget = nullptr;
  // Renaming here lets the prefix match and the sub folder work on the new name. Without
  // renameFirst they see the original name, and the rename follows just before delivery.
  if (renameFirst && !renameFile(*this, newName, file, &renamedTarget)) return false;
  if (!poster.uploadMetaData(file, 0)) return false;

  FolderNode* target = baseTarget(file, newName);
  if (!target) {
    // No entry matched and that is not a failure: the file is done without delivery.
    dropTempCopy(file);
    return true;
  }
  addTypeSubFolder(file, newName, target);
  // Recorded only now, because addTypeSubFolder may have moved `target` from the base folder to a
  // node below it.
  file.editExtras().alternativeTargetPath = target->path();
  debugLog("distribute file: %s%s %x  to %s%s %x", file.folder, file.name, traceAddress(&file), target->path(), newName,
           traceAddress(target));
  prepareTargetFolder(file, *target);

  if ((duplicateType != 0 || unzip) && (target->isFtp() || target->settings.remote)) {
    // Copies and unpacked entries are written with local paths: a remote
    // target of a prefix entry (which the check does not see) must not be
    // taken for a local folder of the same name.
    throwFail("Destination folder cannot be FTP if you are using duplicate or unzip function (folder %s)",
            target->path());
  }
  // Duplicating takes precedence over unzip when both are set. Type 1 makes one copy for each text
  // in the name; other non-zero types make one for each project code.
  if (duplicateType != 0) {
    if (!(duplicateType == 1 ? duplicateFile(file, *target) : duplicateByProject(file, *target))) return false;
    dropTempCopy(file);
    return true;
  }
  if (unzip) return unpack(file, *target, environment.services.outputJournal);
  if (!renameFirst && !renameFile(*this, newName, file, &renamedTarget)) return false;
  // A folder supplied by the rename rules, early or late, replaces the computed target together
  // with its sub folder.
  if (renamedTarget) {
    target = renamedTarget;
    file.editExtras().alternativeTargetPath = target->path();
  }
  return doMC(*this, file, newName, target);
}

// Returns null only when the prefix list has no match and findMatch does not treat that as a
// failure; doAction then ends the action without delivery.
FolderNode* APrefix::baseTarget(File& file, QString& newName) {
  if (distributeType == distributeRoundRobin) {
    const auto entries = destinationPrefixes ? destinationPrefixes->entries()
                                             : std::make_shared<const prefixListType::Entries>();
    return (*entries)[usedFolders.nextRoundRobin(*entries)].folder;
  }
  // Type 8 is left out because its list supplies sub folder texts, not folders; its base is the
  // destination folder.
  if (destinationListInUse() && distributeType != distributeByPrefixText) {
    const std::optional<prefixStruct> match = destinationPrefixes->findMatch(file, &newName, !noPrefixFail, nullptr);
    if (!match) return nullptr;
    if (!match->folder) throwFail("The matching prefix entry %s has no folder", match->prefix);
    return match->folder;
  }
  if (!destinationFolder || destinationFolder->path().isEmpty()) throwFail("The action has no destination folder");
  return destinationFolder;
}

void APrefix::addTypeSubFolder(File& file, const QString& newName, FolderNode*& target) {
  // Each type sets a text and, where it must be a single folder level, the plainName form. Types
  // without a case, such as round robin, leave the text empty and so keep the base target.
  QString text;
  SubFolderForm form = SubFolderForm::levels;
  switch (distributeType) {
    case distributeMPress:
    case distributeAdBase:
    case distributeAtexEnterprise:
      text = orderNumberSubFolder(distributeType, newName);
      break;
    case distributeByProjectCode:
      text = file.projectCode;
      form = SubFolderForm::plainName;
      break;
    case distributeByProjectGroup: {
      const serverFolderType* group = getServerFolder(ownModel(), *file.project);
      if (!group) throwFail("No group for project %s", file.project->name);
      text = group->name;
      form = SubFolderForm::plainName;
      break;
    }
    case distributeByNameText: {
      int start = 0, end = 0;
      // Both positions are inclusive: 3 and 5 in "AB_123.pdf" give mid(3, 3), which is "123". An
      // end before the start is refused, since a length of -1 would make mid return the whole rest
      // of the name.
      if (!extractField(newName, fieldRule(pnForward, {pnFrom, pnFromText}, {pnTo, pnToText}, pnNumberForwards), start,
                        end) ||
          end < start) {
        throwFail("Error 160: Could not extract text from filename");
      }
      text = newName.mid(start, end - start + 1);
      form = SubFolderForm::plainName;
      break;
    }
    case distributeSourceStructure:
      text = file.hotFolder ? sourceStructureSubFolder(file.folder, file.hotFolder->path()) : QString();
      break;
    case distributeByPrefixText: {
      if (!destinationPrefixes) throwFail("Error 60: No matching prefix for file %s", file.name);
      // A copy is handed over, so whatever the match does to the name does not reach the delivered
      // name.
      QString matched = newName;
      // The result is used without a test, which relies on findMatch not returning empty when its
      // third argument is true.
      text = destinationPrefixes->findMatch(file, &matched, true, nullptr)->text;
      break;
    }
    case distributeByRegexGroups:
      text = regexGroupsSubFolder(distributeText, newName);
      form = SubFolderForm::plainName;
      break;
    case distributeByTimestamp:
      // The form stays `levels`, so separators in the expanded text make nested folders: "a/b"
      // becomes "a/b/".
      text = file.expandVariables(distributeText, true, false);
      break;
    default:
      break;
  }
  // All types pass through this gate before their text becomes part of a path. The mirror check
  // comes after it, as it needs the normalized text, and before addFolder1, while `target` is
  // still the base folder.
  const QString subFolder = checkedSubFolder(text, form, file.name);
  if (distributeType == distributeSourceStructure) checkMirroredTarget(file, *target, subFolder);
  addFolder1(subFolder, file, target);
}

void APrefix::addFolder1(const QString& subFolder, File& file, FolderNode*& target) {
  if (subFolder.isEmpty()) return;
  // The base node is not changed. The caller's pointer moves to a node owned by usedFolders, which
  // stays valid until clearUsedFolders removes it.
  FolderNode& node = usedFolders.subFolder(*target, subFolder);
  debugLog("APrefix::addFolder1 file %x %s : %s destfolder %x %s", traceAddress(&file), file.name, subFolder,
           traceAddress(target), target->path());
  target = &node;
  debugLog("APrefix::addFolder2 file %x %s%s destfolder %x %s", traceAddress(&file), file.folder, file.name,
           traceAddress(target), target->path());
}

void APrefix::prepareTargetFolder(const File& file, const FolderNode& target) {
  if (target.isFtp()) return;
  // The final separator of a sub folder path is dropped before the path is tested, reported and
  // created.
  const QString path = platform::withoutTrailingSeparator(target.path());
  // A plain file of that name does not count as a folder, so the code below runs for it too.
  if (QFileInfo(path).isDir()) return;
  if (!createFolder) {
    throwFailAt(path, "Folder %s does not exist and create folder option is not turned on in action", path);
  }
  // A broken archive must not leave an empty folder behind.
  if (unzip) {
    // The same archive and limits go through unpackArchive with false here and with true in
    // unpack. A throw at this point comes before the folder is created. The request is filled by
    // position, so it depends on the member order of UnpackRequest.
    unpackArchive({file.tempName, file.name, platform::withTrailingSeparator(path), {}, {}, readUnpackLimits()}, false);
  }
  debugLog("target folder %s does not exist it will be created", path);
  if (!createFolderRecursively(path)) throwFileError(path, "Could not create folder %s", path);
}

// Makes one copy for each text of a list inside the file name. With "A-B_page.pdf", positions 0 to
// 2 and the separator "-", the list becomes "A-B-", the texts are A and B, and the copies are
// based on "A_page.pdf" and "B_page.pdf".
bool APrefix::duplicateFile(File& file, FolderNode& target) {
  int start = 0, end = 0;
  if (!extractField(file.name,
                    fieldRule(duplicateForward, {duplicateFrom, duplicateFromText}, {duplicateTo, duplicateToText},
                              duplicateNumberForwards),
                    start, end) ||
      end < start) {
    throwFail("Could not extract text from filename for duplicate");
  }
  const qsizetype length = end - start + 1;
  const QString list = file.name.mid(start, length) + duplicateSeparator;
  debugLog("duplicate %s%s, text : %s", file.folder, file.name, list);
  // A list with the separator twice in a row holds an empty text: no copy for it.
  const QStringList texts = duplicateSeparator.isEmpty() ? QStringList{list}
                                                         : list.split(duplicateSeparator, Qt::SkipEmptyParts);
  for (const QString& text : texts) {
    QString name = file.name;
    name.replace(start, length, text);
    // The rename rules run for each copy separately, always starting from file.name with only the
    // field replaced.
    if (!renameFile(*this, name, file)) return false;
    copyTo(file, target, name);
  }
  return true;
}

// Delivers one copy for each project code found for the item code, with the code inserted in the
// name. Without any code the file goes to the alternative folder, or waits if there is none.
bool APrefix::duplicateByProject(File& file, FolderNode& target) {
  int at = 0;
  if (!findFieldPosition(file.name, duplicateForward, duplicateTo, duplicateToText, at, insertLeft)) {
    throwFail("Could not find At in duplicate");
  }
  QStringList projectCodes;
  ownModelOf(file).itemCodeList().getProjectCodes(projectCodes, file.itemCode);
  if (projectCodes.isEmpty()) {
    debugLog("APrefix::doaction itemcode %s not found in db", file.itemCode);
    if (!altDestinationFolder) {
      // The wait type and the state change under one list lock, so other holders of that lock do
      // not see a waiting file without its reason.
      auto lock = lockListOf(file);
      file.waitType = waitProjectCode;
      file.setState(fileWaiting);
      return false;
    }
    QString name = file.name;
    if (!renameFirst && !renameFile(*this, name, file)) return false;
    file.editExtras().alternativeTargetPath = altDestinationFolder->path();
    // This is an ordinary delivery under the file's name without a project code, not a copy made
    // by copyTo.
    return doMC(*this, file, name, altDestinationFolder);
  }
  for (auto code = projectCodes.crbegin(); code != projectCodes.crend(); ++code) {
    QString name = file.name;
    // The separator goes on the side facing the existing text: with "_" and code P1, "ad.pdf"
    // becomes "ad_P1.pdf" at position 2 with insertLeft, and "P1_ad.pdf" at position 0 without it.
    name.insert(at, insertLeft ? duplicateSeparator + *code : *code + duplicateSeparator);
    if (!renameFile(*this, name, file)) return false;
    copyTo(file, target, name);
  }
  return true;
}

void APrefix::copyTo(File& file, const FolderNode& target, const QString& name) {
  copyengine::DeliveryRequest request;
  request.source = file.tempName;
  request.targetFolder = target.path();
  request.name = name;
  // The source must survive, because the same temporary file feeds the next copy; dropTempCopy
  // deals with it afterwards.
  request.move = false;
  request.rule = {overwriteMode(), overwriteVersion()};
  request.modified = file.modified;
  request.knownHash = file.hash;
  request.writeThrough = target.settings.writethrough;
  copyengine::CopyControl control;
  const RunState& run = ownModel().runState();
  // The lambda holds references to the file and the run state, so it must not be kept beyond this
  // call. It asks for a stop when processing is switched off or the file is aborted.
  control.keepGoing = [&file, &run] { return run.processingAllowed.load() && !file.abort; };
  copyengine::deliverFile(request, control);
}

bool APrefix::unpack(File& file, const FolderNode& target, OutputJournal& journal) {
  UnpackRequest request;
  request.archive = file.tempName;
  request.archiveName = file.name;
  request.targetFolder = platform::withTrailingSeparator(target.path());
  request.rule = {overwriteMode(), overwriteVersion()};
  const RunState& run = ownModel().runState();
  request.keepGoing = [&file, &run] { return run.processingAllowed.load() && !file.abort; };
  request.limits = readUnpackLimits();
  request.journal = &journal;
  request.action = file.actionIndex();
  // A throw here skips dropTempCopy, so the archive is still there for another attempt.
  unpackArchive(request, true);
  dropTempCopy(file);
  return true;
}

void APrefix::dropTempCopy(File& file) const {
  // The temporary file is deleted only while further actions remain. The name is cleared with it,
  // so that those actions do not refer to a deleted file.
  if (!file.hasActionsLeft()) return;
  deleteTempFile(file);
  file.tempName.clear();
}

}  // namespace actions
