/*
 * Answers the project questions of the item-code and status-code lists from the model's own
 * records, and passes a status change on to the files in work. The look-ups give back references,
 * with the model's placeholder record standing for a miss, so hits and misses are told apart by
 * address. The release of waiting files works under the active-files lock and wakes the action
 * queue afterwards.
 */
#include "model/flow/FlowItemCodeOwner.h"

#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowModel.h"
#include "model/flow/ModelLookups.h"

int FlowItemCodeOwner::projectIdOfCode(const QString& projectCode) {
  const ProjectType& project = findProjectByCode(model_, projectCode);
  return &project == &model_.nullProject ? -1 : project.id;
}

QString FlowItemCodeOwner::projectCodeOfId(int projectId) { return findProjectById(model_, projectId).filename_text; }

bool FlowItemCodeOwner::hasProjectId(int projectId) {
  return &findProjectById(model_, projectId) != &model_.nullProject;
}

int FlowItemCodeOwner::noProjectId() const { return FlowModel::noProject.id; }

// The file keeps a pointer into the model's project records, or to nullProject when its code fits
// none.
void FlowItemCodeOwner::takeProjectOfCode(File& file) { file.project = &findProjectByCode(model_, file.projectCode); }

void FlowItemCodeOwner::takeNoProject(File& file) {
  if (file.project != &FlowModel::xmlPackageProject) file.project = &FlowModel::noProject;
}

// The item code must match exactly, the project code in any case. A file whose current action does
// not wait for this status id keeps waiting.
void FlowItemCodeOwner::releaseStatusWaiters(const QString& itemCode, const QString& projectCode, int statusId) {
  ActiveFiles& list = model_.activeFiles();
  auto files = list.lock();
  std::vector<File*> waiting = list.filesInState(fileWaiting);
  bool released = false;
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
    File& file = **it;
    if (file.waitType != waitInternalStatus || file.itemCode != itemCode ||
        file.projectCode.compare(projectCode, Qt::CaseInsensitive) != 0) {
      continue;
    }
    const ActionNodeBase* action = file.getCurrentAction();
    if (!action || !action->waitsForInternalStatus(statusId)) continue;
    debugLog("activating %s%s waiting for internal Vandrel status %i", file.folder, file.name, statusId);
    file.setState(fileReady);
    file.waitType = waitNone;
    released = true;
  }
  // Unlocked before the wake, so that the woken worker need not wait for this thread's lock.
  unlockActiveFiles(files);
  if (released) wakeFileQueue(model_, FileQueue::performAction);
}
