// The node classes' parts of the configuration check.
#include "model/flow/ActionNodeBase.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FlowModel.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/NameRules.h"
#include "model/flow/VirtualAction.h"


namespace {

// "/in" and "\in" count as rooted; "in" and an empty path do not.
bool startsFromRoot(const QString& path) {
  return path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'));
}

}  // namespace

void FlowNode::check(CErrorCheck& check) { check.checkIcon(*this); }

// Besides reporting, this check changes the folder's settings: contradictory monitor options and
// thread counts are corrected in place, so running it is not free of side effects.
void FolderNode::check(CErrorCheck& check) {
  FlowNode::check(check);
  FolderSettings& s = settings;
  if ((s.resetstoredstatuscodes || s.resetstoredstatuscodespc) && !isSourceFolder()) {
    check.error(this, "Option reset statuscode only has effect for source folders");
  }
  // The option is switched off with a warning instead of an error, so a second check of the same
  // folder finds it off and stays silent about it.
  if (s.monitortarget) {
    check.monitoringUsed = true;
    if (isSourceFolder()) {
      check.warning(this, false,
                    "Monitor target option has been turned off because you have made the folder a source folder");
      s.monitortarget = false;
    }
  }
  if (s.monitor) {
    check.monitoringUsed = true;
    if (isSourceFolder()) {
      check.warning(this, false,
                    "Monitor folder option has been turned off because you have made the folder a source folder");
      s.monitor = false;
    }
  }
  // checkMailFetch stands left of && so that it runs for every folder. With the operands swapped
  // it would be skipped for source folders.
  if (check.checkMailFetch(*this) && !isSourceFolder()) {
    check.error(this, "You must add a filename template to this folder to enable mail fetch");
  }
  // Walked from last to first, which sets the order of the messages. Each rule is tested on its
  // own, so one synchronize folder can bring several messages. Entries are dereferenced untested
  // and must not be null.
  for (auto it = synchronizeFolders.rbegin(); it != synchronizeFolders.rend(); ++it) {
    FolderNode& sync = **it;
    // A folder that belongs to no flow is not held to this rule.
    if (!sync.isSourceFolder() && getFlow()) {
      check.error(this, "All synchronize folders must be source folders, %s is not", sync.path());
    }
    // Only the normal setting passes: mirrorOff and mirrorInPlace are both reported.
    if (sync.settings.mirror != mirrorNormal) {
      check.error(this, "All synchronize folders must have mirror option turned on (with normal setting), %s does not",
                  sync.path());
    }
    if (sync.settings.ftpdownloadthreads != 0) {
      check.error(this, "All synchronize folders must have only 1 ftp download thread, %s does not", sync.path());
    }
    // This warning is attached to the synchronize folder itself, where the option is set, unlike
    // the errors above, which are attached to the folder that refers to it.
    if (!sync.settings.readhiddensystem) {
      check.warning(&sync, false, "Folder is synchronize folder - should option for reading hidden and system files be turned on?");
    }
  }
  // Every mirror setting other than off forces a single upload thread, without a message.
  if (s.mirror != mirrorOff) {
    s.maxuploadthreads = 1;
    if (s.mirror == mirrorInPlace && isFtp()) check.error(this, "Leave file and do not copy is not compatible with FTP folder");
    if (isFtp() && isSourceFolder() && !startsFromRoot(s.ftpfolder)) {
      check.error(this, "All mirror FTP folders must have path defined from root directory (that is first character "
                        "in folder in folder properties dialog must be \\ or /)");
    }
  }
  // A nonzero count on a folder that is not FTP is reset to 0 without a message. On an FTP folder
  // it is kept, and the path must then be rooted.
  if (s.ftpdownloadthreads != 0) {
    if (!isFtp()) {
      s.ftpdownloadthreads = 0;
    } else if (!startsFromRoot(s.ftpfolder)) {
      check.error(this, "First character in folder must be \\ or / if you want to use multiple download threads");
    }
  }
  if (s.macinfoconvert == 2 && !isFtp()) check.error(this, "Ethershare option is only available for ftp folders");
  if (s.extractfonts && isFtp()) check.error(this, "Extract fonts option is not compatible with ftp folder");
  if (s.enableactivation && isFtp()) {
    check.error(this, "Activation under folder->Activation is not compatible with ftp folder");
  }
  // Exactly maxVirtualActions entries still pass. Beyond that one error is reported, and each
  // virtual action is checked all the same.
  if (virtualActions_.size() > maxVirtualActions) {
    check.error(this, "A folder can only have 32 virtual actions %s ", path());
  }
  for (auto it = virtualActions_.rbegin(); it != virtualActions_.rend(); ++it) (*it)->check(check);
}

void templateType::check(CErrorCheck& check) {
  // Cleared before the first report, so that a mark left by an earlier check does not outlive its
  // cause.
  errorMark = false;
  // Null when there is no parent or it is not a folder. The tests below then skip the status code
  // rule and grant none of the folder's exceptions for a final copy.
  const auto* folder = parent && parent->type == nodeTypeFolder ? static_cast<const FolderNode*>(parent) : nullptr;
  // The pattern is examined only once the definition is known to exist and to have an extension,
  // so this chain gives one message at most and never follows a null definition.
  if (!filenameTemplate || filenameTemplate->settings.extension.isEmpty()) {
    check.error(this, "Please add extension to filename template");
  } else if (const QString fault = templatePatternFault(filenameTemplate->settings); !fault.isEmpty()) {
    check.error(this, "%s", fault);
  }
  if (folder && filenameTemplate &&
      (folder->settings.resetstoredstatuscodes || folder->settings.resetstoredstatuscodespc) &&
      filenameTemplate->settings.nopccheck) {
    check.error(this, "Folder option \"Reset stored statuscodes\" is needs filename template to extract projectcode");
  }
  if (!failfolder.isEmpty()) {
    FlowModel& model = check.model();
    {
      // The lock covers just the list. It is released before the probe below, which may have to
      // wait for the file system.
      std::lock_guard lock(model.pathsToTestLock);
      if (!model.pathsToTest.contains(failfolder, Qt::CaseInsensitive)) model.pathsToTest.append(failfolder);
    }
    // Linux has no drive types: every path that is not a network path is
    // treated as on a fixed drive.
    if (!CErrorCheck::isNetworkPath(failfolder)) {
      // "/srv/fail/" is probed as "/srv/fail". The length test keeps the root "/" from becoming an
      // empty path.
      QString withoutSeparator = failfolder;
      if (withoutSeparator.size() > 1 && withoutSeparator.endsWith(QLatin1Char('/'))) withoutSeparator.chop(1);
      if (!check.probes().exists(withoutSeparator)) check.error(this, "Fail folder does not exist %s", failfolder);
    }
  } else {
    check.error(this, "You must add a Fail Folder");
  }
  const std::vector<ActionNodeBase*> list = actions();
  if (list.empty()) {
    check.error(this, "You must add some actions");
  } else {
    const ActionNodeBase& last = *list.back();
    const bool waits = last.waitsForStatusBeforeMove();
    // A final copy leaves the file where it was, so it is refused with two exceptions: the folder
    // mirrors in place, or it has nomove set and the action waits for a status before its move.
    // Without a folder neither exception applies.
    if (last.isMoveCopy() && last.copies() && (!folder || folder->settings.mirror != mirrorInPlace) &&
        !(folder && folder->settings.nomove && waits)) {
      if (waits) {
        check.error(this, "Last action must be move or \"Folder->Clean up->Allow flow to leave files in Vandrel\" "
                          "must be checked");
      } else {
        check.error(this, "Copy to folder or copy to Quorvane cannot be last action");
      }
    }
  }
  if (filenameTemplate && filenameTemplate->settings.usesubgroup && filenameTemplate->settings.pgcheck) {
    // The lock is needed while the group list is searched. The lookup answers -1 when no group has
    // this id, and it is made only if the template both uses a subgroup and extracts the project
    // group.
    std::lock_guard lock(check.model().quorvaneListsLock);
    if (findServerFolderIndex(check.model(), filenameTemplate->settings.subgroupid) == -1) {
      check.error(this, "The ProjectGroup in filename template is not valid");
    }
  }
}

void virtualAction::check(CErrorCheck& check) {
  FlowNode::check(check);
  // A missing destination fails just like one that is not a source folder.
  if (needfile && (!destination || !destination->isSourceFolder())) {
    check.error(this, "When need file is on target folder must be also be a vandrel source folder");
  }
}
