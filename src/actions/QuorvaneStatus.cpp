/*
 * Holds a file at an action until its status has arrived, and writes the entries that ask for and
 * acknowledge it. passStatusWaits checks the status stored locally, then the answer from Quorvane,
 * and moves the file into the state for its next step when it must wait. moveCopyPackageEntry
 * reads the same statusCodeChange to choose between request and receipt.
 * installQuorvaneActionTraits puts the functions into the shared traits table, so it has to run
 * before that table is used.
 */
#include "actions/QuorvaneStatus.h"

#include "actions/ActionKinds.h"
#include "app/CWException.h"
#include "app/Guid.h"
#include "app/Logs.h"
#include "model/ActiveFiles.h"
#include "model/FileQueues.h"
#include "model/FlowModel.h"
#include "model/QuorvaneActionTraits.h"
#include "model/QuorvaneRecords.h"
#include "model/StoredItemCodes.h"
#include "model/WaitFiles.h"
#include "model/XmlText.h"

#include <algorithm>

namespace actions {
namespace {

// The lowest action before the current one that is not done; -1 when none.
int unfinishedEarlierAction(const File& file) {
  // The second bound is needed because actionsDone may be shorter than the index. With entries 1,
  // 0, 1 and current action 3 the result is 1.
  for (int i = 0; i < file.actionIndex() && i < file.actionsDone.size(); ++i) {
    if (file.actionsDone.at(i) == 0) return i;
  }
  return -1;
}

// A file whose earlier action failed goes back to it instead of waiting here.
void retryEarlierAction(File& file, int earlier) {
  // With -1 the caller simply carries on; otherwise this function leaves by exception, and
  // passStatusWaits does not reach its waiting states.
  if (earlier == -1) return;
  // Set before the throw, so the file already stands at the earlier action when the exception is
  // handled.
  file.setActionIndex(earlier);
  // The retry is not the file's failure: its text must not become the message.
  file.firstFailure = SystemTime{};
  throwW("Retrying earlier action that failed");
}

// statusCodeChange has one slot per action, and a nonzero slot means the status came for that
// action. With slots 0, 1 the answer is true at index 1 and false at index 0 or beyond the end.
bool activatedHere(const File& file) {
  const int index = file.actionIndex();
  return index >= 0 && index < file.statusCodeChange.size() && file.statusCodeChange.at(index) != 0;
}

// `known` tells apart the two reasons for false: the item has no entry at all, or its entry lacks
// this status. The log line of the caller uses it.
bool statusStored(const File& file, int statusId, bool* known) {
  const itemCodeEntry* entry = storedItemCodesType::statusCodeList().lookup(file.itemCode, file.projectCode, false);
  *known = entry != nullptr;
  return entry && std::find(entry->statusIds.begin(), entry->statusIds.end(), statusId) != entry->statusIds.end();
}

// Another waiting or active file of the same item already waits for Quorvane.
bool waitsMoreThanOnce(const File& file) {
  if (waitFilesType::instance().findByItemCode(file.itemCode, &file.projectCode, nullptr) != nullptr) return true;
  for (const auto& record : ActiveFiles::instance().records()) {
    const File& other = *record;
    // Skips the file itself, which would otherwise be found as its own duplicate.
    if (&other == &file || other.tempName != file.tempName || other.folder != file.folder) continue;
    const ActionNodeBase* action = other.getCurrentAction();
    if (action && action->waitsForStatusBeforeMove()) return true;
  }
  return false;
}

QString timeText(const QDateTime& time) {
  const QDate d = time.date();
  const QTime t = time.time();
  return QString::asprintf("%4d-%02d-%02d_%02d-%02d-%02d-%03d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                           t.second(), t.msec());
}

// The status id is given only while the action really waits; otherwise it is -1, even if the node
// has one set.
int waitStatusOf(const ActionNodeBase& action) {
  const auto* node = dynamic_cast<const AMoveCopyFolder*>(&action);
  return node && node->waitsForStatusBeforeMove() ? node->waitStatusId : -1;
}

}  // namespace

// True lets the action run now. False means the file has been given another state and the caller
// must leave it; an unfinished earlier action ends the call with an exception instead.
bool passStatusWaits(const ActionNodeBase& action, int statusWaitId, File& file) {
  const int earlier = unfinishedEarlierAction(file);
  // Once Quorvane has activated the file at this waiting action, the local status is no longer
  // asked for, so the file is not held a second time.
  if (action.enableStatusWait && !(action.waitsForStatusBeforeMove() && activatedHere(file))) {
    bool known = false;
    if (statusStored(file, statusWaitId, &known)) {
      debugLog("status code has been set file %s%s will not wait", file.folder, file.name);
    } else {
      retryEarlierAction(file, earlier);
      debugLog("status code has NOT been set file %s %s will wait %s", file.folder, file.name,
               QString::fromLatin1(known ? "file in db" : "file not in db"));
      // Taken only after the retry check, which may throw; waitType and state then change together
      // under the one lock.
      auto lock = lockActiveFiles();
      file.waitType = waitInternalStatus;
      file.setState(fileWaiting);
      return false;
    }
  }
  if (!action.waitsForStatusBeforeMove()) return true;
  // Nothing has come back yet, so the wait must first be reported to Quorvane in a package.
  if (file.statusCodeChange.isEmpty()) {
    retryEarlierAction(file, earlier);
    auto lock = lockActiveFiles();
    // hashFinishedType names the state to enter after hashing, so the file goes on to the package
    // by itself. State and follow-up are set before the queue is woken, because the worker relies
    // on both.
    if (file.hash.isEmpty()) {
      // Quorvane and the waiting-file list know the file by its md5.
      file.hashFinishedType = filePackageReady;
      file.setState(fileCalculatingHash);
      wakeFileQueue(FileQueue::calcHash);
      return false;
    }
    file.setState(filePackageReady);
    return false;
  }
  // Slots exist but the one for this action is still 0: the file waits on without sending another
  // request.
  if (!activatedHere(file)) {
    auto lock = lockActiveFiles();
    file.setState(fileWaiting);
    return false;
  }
  return true;
}

// Builds STATUS for an action that does not wait, WAIT while no status change is recorded, and
// STATUS_RECEIPT afterwards. It changes the file too, setting statusPackage or waitGuid.
QString moveCopyPackageEntry(const ActionNodeBase& action, File& file, QString& packageKind, const QDateTime& time) {
  QString attributes;
  QString kind;
  if (!action.waitsForStatusBeforeMove()) {
    attributes = QStringLiteral("name=\"STATUS\"");
    kind = QStringLiteral("STATUS");
    file.statusPackage = true;
  } else if (!file.statusCodeChange.isEmpty()) {
    attributes = QStringLiteral("name=\"STATUS_RECEIPT\" waitstatus=\"%1\"").arg(waitStatusOf(action));
    kind = QStringLiteral("STATUSRECEIPT");
  } else {
    // An existing guid is kept, so a repeated request and the receipt can be matched to the first
    // one.
    if (file.waitGuid.isNull()) file.waitGuid = CGuid::create();
    attributes = QStringLiteral("name=\"WAIT\" waitstatus=\"%1\" move=\"%2\"")
                     .arg(waitStatusOf(action))
                     .arg(action.copies() ? QStringLiteral("0") : QStringLiteral("1"));
    if (waitsMoreThanOnce(file)) attributes += QStringLiteral(" multiple=\"1\"");
    kind = QStringLiteral("WAIT");
  }
  // The first entry of a message decides its kind; later entries leave it alone.
  if (packageKind.isEmpty()) packageKind = kind;

  const QString packageName = file.packageName.isEmpty() ? file.name : file.packageName;
  QString entry = QStringLiteral("<package filename=\"%1\" name=\"%2\"").arg(xmlEscapeCopy(packageName), xmlEscapeCopy(file.folder));
  if (!file.waitGuid.isNull()) entry += QStringLiteral(" guid=\"%1\"").arg(file.waitGuid.toString());
  entry += QStringLiteral(">\n<action %1 />\n").arg(attributes);
  entry += QStringLiteral("<file hash=\"%1\" modified=\"%2\"/>\n").arg(file.hash, timeText(time));
  if (file.project != &FlowModel::instance().nullProject) {
    // The id goes in first and is only digits, so it cannot bring in a placeholder that the item
    // code would then fill.
    entry += QStringLiteral("<info project_id=\"%1\" itemcode=\"%2\" />\n").arg(file.project->id).arg(xmlEscapeCopy(file.itemCode));
  }
  entry += QStringLiteral("</package>\n");
  return entry;
}

// Fills the one shared table by reference. The lambdas capture nothing, so a second call just
// stores the same functions again.
void installQuorvaneActionTraits() {
  QuorvaneActionTraits& traits = quorvaneActionTraits();
  traits.waitStatusId = waitStatusOf;
  // A copy stays at its action after the status arrived; a move goes on.
  traits.keepsFile = [](const ActionNodeBase& action) { return action.copies(); };
  // Any nonzero setStatus counts, whether the status is the action's own or comes from the status
  // entries.
  traits.setsStatus = [](const ActionNodeBase& action) { return action.setStatus != 0; };
  // The upload and add-project kinds write their entries with their own
  // bodies; until then only the move-or-copy-to-folder kind reports.
  traits.writePackageAction = [](const ActionNodeBase& action, File& file, QString& packageKind, const QDateTime& time) {
    return action.kind() == actionMoveCopyFolder ? moveCopyPackageEntry(action, file, packageKind, time) : QString();
  };
}

}  // namespace actions
