#include "convert/QueuedFiles.h"

#include "actions/ActionKinds.h"
#include "model/ActiveFiles.h"
#include "model/File.h"
#include "model/FileQueues.h"

File* takeQueuedFile(int queueState, int workState) {
  ActiveFilesLock lock = lockActiveFiles();
  File* file = ActiveFiles::instance().getNextActiveFile(queueState, false);
  if (file) file->setState(workState);
  return file;
}

actions::AConvert* queuedConvertAction(File& file) {
  auto* action = dynamic_cast<actions::AConvert*>(file.getCurrentAction());
  if (action) return action;
  ActiveFilesLock lock = lockActiveFiles();
  file.setState(fileReady);
  wakeFileQueue(FileQueue::performAction);
  return nullptr;
}
