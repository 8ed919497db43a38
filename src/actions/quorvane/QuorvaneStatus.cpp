/*
 * Decides whether a file may be delivered or must first wait for Quorvane, and links the action
 * classes to the poster, the status forwarding and the message builder. passStatusWaits checks the
 * stored status codes first and the activation second. Activation is read from statusCodeChange, a
 * list on the file with one mark per action index, which status forwarding also sets.
 */
#include "actions/quorvane/QuorvaneStatus.h"

#include "actions/AMoveCopyFolder.h"
#include "actions/PackageEntries.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "actions/quorvane/StatusForwarding.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileListLock.h"
#include "model/files/FileModel.h"
#include "model/files/FileQueues.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/quorvane/WaitFiles.h"
#include "model/xml/XmlText.h"

#include <algorithm>

namespace actions {
namespace {

// The lowest action before the current one that is not done; -1 when none.
int unfinishedEarlierAction(const File& file) {
  const QByteArray& actionsDone = file.failure().actionsDone;
  // Actions beyond the end of the list are not counted as unfinished. With marks 1, 0, 0 and
  // current index 2 the result is 1.
  for (int i = 0; i < file.actionIndex() && i < actionsDone.size(); ++i) {
    if (actionsDone.at(i) == 0) return i;
  }
  return -1;
}

// A file whose earlier action failed goes back to it instead of waiting here.
void retryEarlierAction(File& file, int earlier) {
  if (earlier == -1) return;
  // The index is set before the throw so that the retry starts at the earlier action.
  file.setActionIndex(earlier);
  // The retry is not the file's failure: its text must not become the message.
  if (file.failure().firstFailure != SystemTime{}) file.editFailure().firstFailure = SystemTime{};
  throwW("Retrying earlier action that failed");
}

bool activatedHere(const File& file) {
  const int index = file.actionIndex();
  // A list too short to reach the current action means not activated.
  return index >= 0 && index < file.extras().statusCodeChange.size() && file.extras().statusCodeChange.at(index) != 0;
}

bool statusStored(const File& file, int statusId, bool* known) {
  const itemCodeEntry* entry = ownModelOf(file).statusCodeList().lookup(file.itemCode, file.projectCode, false);
  *known = entry != nullptr;
  // An item without an entry and an entry without this status both give false; `known` tells them
  // apart for the log.
  return entry && std::find(entry->statusIds.begin(), entry->statusIds.end(), statusId) != entry->statusIds.end();
}

int waitStatusOf(const ActionNodeBase& action) {
  const auto* node = dynamic_cast<const AMoveCopyFolder*>(&action);
  return node && node->waitsForStatusBeforeMove() ? node->waitStatusId : -1;
}

}  // namespace

bool passStatusWaits(const ActionNodeBase& action, int statusWaitId, File& file) {
  const int earlier = unfinishedEarlierAction(file);
  // A file already activated at this wait-for-status action skips the stored-status check, so
  // activation alone lets it through.
  if (action.enableStatusWait && !(action.waitsForStatusBeforeMove() && activatedHere(file))) {
    bool known = false;
    if (statusStored(file, statusWaitId, &known)) {
      debugLog("status code has been set file %s%s will not wait", file.folder, file.name);
    } else {
      // This must come before the state changes: if it throws, the file has not been set waiting.
      retryEarlierAction(file, earlier);
      debugLog("status code has NOT been set file %s %s will wait %s", file.folder, file.name,
               QString::fromLatin1(known ? "file in db" : "file not in db"));
      auto lock = lockListOf(file);
      file.waitType = waitInternalStatus;
      file.setState(fileWaiting);
      return false;
    }
  }
  if (!action.waitsForStatusBeforeMove()) return true;
  // With no marks at all the file still has to be reported; if there are marks but none for this
  // action, it goes to the plain wait below.
  if (file.extras().statusCodeChange.isEmpty()) {
    retryEarlierAction(file, earlier);
    auto lock = lockListOf(file);
    if (file.hash.isEmpty()) {
      // Quorvane and the waiting-file list know the file by its md5.
      file.hashFinishedType = filePackageReady;
      file.setState(fileCalculatingHash);
      wakeFileQueue(file, FileQueue::calcHash);
      return false;
    }
    file.setState(filePackageReady);
    return false;
  }
  if (!activatedHere(file)) {
    auto lock = lockListOf(file);
    file.setState(fileWaiting);
    return false;
  }
  return true;
}

int ActionNode::quorvaneWaitStatus() const { return waitStatusOf(*this); }

// The answer follows metadataFieldIds, so fields that a kind adds in its override are found too.
bool ActionNode::listsMetaField(int id) const {
  const std::vector<int> ids = metadataFieldIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

QString ActionNode::packageEntry(File& file, ModelServices& services, QString& packageKind,
                                 const QDateTime& time) const {
  return writePackageAction(*this, file, services, packageKind, time);
}

void ActionNode::forwardStatus(File& file, ModelServices& services, int actionIndex, int status,
                               std::vector<std::unique_ptr<File>>& leaving) const {
  // The namespace must be named: inside this method a plain forwardStatus would find the method
  // itself and call it without end.
  actions::forwardStatus(file, services, actionIndex, status, leaving);
}

QString ActionNode::postStatus(File& file) { return QuorvanePoster(*this).postStatus(file); }

}  // namespace actions
