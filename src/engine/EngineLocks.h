// The process-wide locks of the engine.
//
// They exist from their first use to the end of the process (a function-local
// static), so no worker, not even an abandoned one, can find them gone. The
// scheduler makes sure they exist when it is built; the files-in-work code
// owns the meaning of the active-files lock and the retry code that of the
// finished-log lock. The log lock is the one of Logs.
//
// Order whenever two are held: Quorvane mutex, then a folder's lock, then the
// active-files lock, then the log lock; the active-files lock before the lock
// of a persistent list or of the text builder.
#pragma once

#include "model/ActiveFiles.h"

#include <mutex>

struct EngineLocks {
  // The active-files list and the state of its files: the model owns this
  // lock (model/ActiveFiles.h), since the model's own operations take it.
  std::recursive_mutex& activeFiles = activeFilesMutex();
  // finished.log, failed.log and their rings in the monitor lists.
  std::recursive_mutex finishedLogs;
  // One request to Quorvane at a time; the only lock held across network calls.
  std::recursive_mutex quorvane;
  // The three text logs.
  static std::recursive_mutex& logs();

  static EngineLocks& instance();
};
