// A wait-for-status action that activates other files: when Quorvane's status
// arrives for one file, the other files of the same upload (by item code or
// by project code) get it too. Their waiting-file entries come back into the
// files in work; every such file that waits at a wait-for-status action is
// moved on with the activated file (`processactivated`) or leaves the files
// in work, and its item goes into one document that tells Quorvane the
// status it was given. The activated file posts that document before it is
// delivered (MoveCopyFolder).
#include "actions/quorvane/StatusForwarding.h"

#include "actions/AMoveCopyFolder.h"
#include "actions/import/QuorvaneImportDocument.h"
#include "app/Logs.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/TemplateNode.h"
#include "model/quorvane/WaitFiles.h"
#include "model/settings/ModelServices.h"
#include "model/settings/SettingsFile.h"

#include <QFile>

namespace actions {
namespace {

// `waitactivate`: 1 forwards the status that arrived, 2 the action's own.
constexpr int forwardArrivedStatus = 1;
// `waitactivateselect`: 0 the same item code, 1 the same project code.
constexpr int sameProjectCode = 1;

QString importNamespace(const FlowModel& model) {
  const std::shared_ptr<QuorvaneClient> client = model.quorvaneClient();
  return client ? client->settings().importNamespace : QuorvaneClientSettings{}.importNamespace;
}

void markActivated(File& file, int actionIndex) {
  if (file.extras().statusCodeChange.size() <= actionIndex) file.editExtras().statusCodeChange.resize(actionIndex + 1, '\0');
  file.editExtras().statusCodeChange[actionIndex] = 1;
}

}  // namespace

void forwardStatus(File& file, ModelServices& services, int actionIndex, int status,
                   std::vector<std::unique_ptr<File>>& leaving) {
  const templateType* node = file.fileTemplate();
  if (node == nullptr) return;
  const std::vector<ActionNodeBase*> list = node->actions();
  if (actionIndex < 0 || actionIndex >= int(list.size())) return;
  const auto* action = dynamic_cast<const AMoveCopyFolder*>(list[std::size_t(actionIndex)]);
  if (action == nullptr || action->waitActivate == 0) return;
  const int forwarded = action->waitActivate == forwardArrivedStatus ? status : action->activateStatusId;
  const bool byProject = action->waitActivateSelect == sameProjectCode;
  const bool keeps = action->copies();
  ActiveFiles& active = services.flowModel.activeFiles();
  auto files = active.lock();
  services.waitFiles.activateFiles(file, byProject, !keeps);

  std::vector<File*> sameUpload;
  for (auto it = active.records().rbegin(); it != active.records().rend(); ++it) {
    File& other = **it;
    const ActionNodeBase* otherAction = other.getCurrentAction();
    if (other.state() != fileWaiting || !otherAction || !otherAction->waitsForQuorvaneStatus()) continue;
    if (!other.isSameUpload(file, byProject ? 1 : 0, true)) continue;
    sameUpload.push_back(&other);
  }
  std::vector<ImportItem> items;
  for (File* other : sameUpload) {
    items.push_back(importItemOf(services.flowModel, *other, forwarded));
    debugLog("status %i of %s%s passed on to %s%s", forwarded, file.folder, file.name, other->folder, other->name);
    if (action->processActivated) {
      other->setActionIndex(actionIndex);
      markActivated(*other, actionIndex);
      other->waitType = waitNone;
      other->setState(fileReady);
      continue;
    }
    if (!keeps && !other->tempName.isEmpty() && QFile::exists(other->tempName) && !QFile::remove(other->tempName)) {
      writelog("Could not delete temporary file %s", other->tempName);
    }
    leaving.push_back(active.take(*other));
  }
  if (items.empty()) return;
  QString document = forwardedStatusDocument(importNamespace(services.flowModel), items);
  repairAttributeValues(document);
  file.editExtras().postData = document.toUtf8();
  file.editExtras().postDataLength = std::uint32_t(file.extras().postData.size());
}

}  // namespace actions
