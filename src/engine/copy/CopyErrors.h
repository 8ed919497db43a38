// The copy engine's error numbers (CWException::code): the system's own,
// shown in messages as "Error <number>:" and read by the move/copy action to
// choose the folder error it raises.
#pragma once

namespace copyengine {

enum CopyError : int {
  copyFailed = 0,             // any other failure (the message says which)
  copySourceNotDeleted = 3,   // a move could not delete its source
  copyTargetExists = 20,      // the target exists and may not be overwritten
  copyTargetNewer = 22,       // the target exists and is newer than the file
  copyTempNotOpened = 24,     // the file's temporary copy cannot be opened
  copyTargetNotOpened = 25,   // the target cannot be created
  copyInterrupted = 26,       // reading or writing failed, or the copy was stopped
  copyDiscFull = 27,          // not enough free space for the target
  copySourceNotOpened = 35,   // the source cannot be opened
};

}  // namespace copyengine
