/*
 * Connects the Quorvane client to the model through two callbacks in the client's settings: one
 * rechecks the model after a new project list, the other passes a posted status to the entries
 * waiting for it in the status code list.
 */
#include "engine/startup/QuorvaneEngineHooks.h"

#include "app/Logs.h"
#include "engine/processing/CheckFiles.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/FileQueues.h"
#include "model/settings/ModelServices.h"
#include "model/files/StoredItemCodes.h"
#include "model/quorvane/WaitFiles.h"

void checkAfterNewProjects(ModelServices& services) {
  debugLog("checking waiting files, item codes and files in work against the new project list");
  // The waiting files and code lists are put in order before the files in work are checked, and
  // the worker is woken last, so that it meets the finished state.
  services.waitFiles.validateProjects(true);
  services.flowModel.itemCodeList().validate();
  services.flowModel.statusCodeList().validate();
  checkfiles(services.flowModel.activeFiles());
  wakeFileQueue(services.flowModel, FileQueue::performAction);
}

void addQuorvaneEngineHooks(QuorvaneClientSettings& settings, std::shared_ptr<ModelServices> services) {
  settings.afterNewProjects = [services] { checkAfterNewProjects(*services); };
  settings.recordStatus = [services](const QString& itemCode, const QString& projectCode, int status) {
    services->flowModel.statusCodeList().activateWaiting(itemCode, projectCode, status);
  };
}
