#include "engine/startup/QuorvaneEngineHooks.h"

#include "app/Logs.h"
#include "engine/processing/CheckFiles.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/FileQueues.h"
#include "model/StoredItemCodes.h"
#include "model/WaitFiles.h"

void checkAfterNewProjects() {
  debugLog("checking waiting files, item codes and files in work against the new project list");
  waitFilesType::instance().validateProjects(true);
  storedItemCodesType::itemCodeList().validate();
  storedItemCodesType::statusCodeList().validate();
  checkfiles();
  wakeFileQueue(FileQueue::performAction);
}

void addQuorvaneEngineHooks(QuorvaneClientSettings& settings) {
  settings.afterNewProjects = checkAfterNewProjects;
  settings.recordStatus = [](const QString& itemCode, const QString& projectCode, int status) {
    storedItemCodesType::statusCodeList().activateWaiting(itemCode, projectCode, status);
  };
}
