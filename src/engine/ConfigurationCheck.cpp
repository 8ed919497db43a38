#include "engine/ConfigurationCheck.h"

#include "app/Logs.h"
#include "engine/CPolling.h"
#include "model/CErrorCheck.h"

bool runConfigurationCheck(CErrorCheck& check, bool showDialog) {
  const bool failed = check.Error(showDialog);
  if (failed) debugLog("runConfigurationCheck: processing not started, the configuration has errors");
  return !failed;
}

bool startProcessingChecked(CPolling& polling, CErrorCheck& check, bool showDialog) {
  if (!runConfigurationCheck(check, showDialog)) return false;
  return polling.connect();
}

bool ConfigurationGate::ready() {
  std::lock_guard lock(mutex_);
  if (!passed_) passed_ = runConfigurationCheck(check_, false);
  return passed_;
}
