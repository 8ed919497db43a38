/*
 * Walks the whole list under its lock and queues for a worker both the files that fail the check
 * and those waiting for a retry. Files that pass in another state are left alone, and so are files
 * without a template.
 */
#include "engine/processing/CheckFiles.h"

#include "app/Logs.h"
#include "engine/intake/Intake.h"
#include "engine/processing/Retry.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"

#include <cstdint>

void checkfiles(ActiveFiles& files) {
  ActiveFilesLock lock = files.lock();
  for (std::size_t i = 0; i < files.size(); ++i) {
    File& file = files.at(i);
    if (!file.fileTemplate()) continue;
    if (!intake::checkfile(file, file.name, nullptr) || !intake::checkProject(file)) {
      writelog("File %s%s no longer fits its template: %s", file.folder, file.name, file.failure().message);
      file.queueForWorker();
      continue;
    }
    if (file.state() != fileRetryWait) continue;
    debugLog("reenactivating %s%s from retry queue in checkfiles() %x", file.folder, file.name,
             static_cast<unsigned>(traceAddress(&file)));
    // Only actions before the current one count: at action 3 with actions 1 and 2 flagged, the
    // file goes back to 1.
    if (!file.extras().statusCodeChange.isEmpty()) {
      // A status change sends the file back to the first action it flagged.
      for (int action = 0; action < file.actionIndex() && action < file.extras().statusCodeChange.size(); ++action) {
        if (file.extras().statusCodeChange.at(action)) {
          setActionIndex(file, action);
          break;
        }
      }
    }
    file.waitType = 0;
    file.queueForWorker();
  }
}
