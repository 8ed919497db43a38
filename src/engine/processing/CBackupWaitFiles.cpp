/*
 * Sets its own work event before the first wait, so the backup callback runs once at start, then
 * after wakes.
 */
#include "engine/processing/CBackupWaitFiles.h"

#include "app/Logs.h"

CBackupWaitFiles::CBackupWaitFiles(std::function<void()> backup)
    : CVandrelThread(QStringLiteral("CBackupWaitFiles"), shortStopTimeout), backup_(std::move(backup)) {}

void CBackupWaitFiles::go() {
  debugLog("CBackupWaitFiles::go()");
  workEvent().set();
  while (waitStopOrWork() == 1) {
    if (backup_) backup_();
  }
}
