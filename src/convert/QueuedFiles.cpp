#include "convert/QueuedFiles.h"

#include "actions/ActionKinds.h"
#include "model/ActiveFiles.h"
#include "model/File.h"
#include "model/FileQueues.h"

File* takeQueuedFile(ActiveFiles& list, int queueState, int workState) {
  ActiveFilesLock lock = list.lock();
  File* file = list.getNextActiveFile(queueState, false);
  if (file) file->setState(workState);
  return file;
}

actions::AConvert* queuedConvertAction(ActiveFiles& list, File& file) {
  auto* action = dynamic_cast<actions::AConvert*>(file.getCurrentAction());
  if (action) return action;
  ActiveFilesLock lock = list.lock();
  file.setState(fileReady);
  wakeFileQueue(FileQueue::performAction);
  return nullptr;
}
