#include "engine/quorvane/QuorvaneClient.h"

#include "app/Logs.h"

void QuorvaneClient::processmessages() { debugLog("processmessages, %i files", 0); }

void QuorvaneClient::checkUploadConfirmations() {}
