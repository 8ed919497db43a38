/*
 * Moves files into and out of the Convert workers' hands by changing their state, text and queue.
 * List changes made here directly are done under the list's lock, which is held until the function
 * returns.
 */
#include "convert/QueuedFiles.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "convert/CConvert.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/LogFinishedFile.h"
#include "engine/processing/Retry.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/files/FileQueues.h"
#include "model/flow/NextActiveFile.h"

File* takeQueuedFile(ActiveFiles& list, int queueState, int workState) {
  ActiveFilesLock lock = list.lock();
  // Search and state change share one lock, so two workers cannot take the same file.
  File* file = nextActiveFile(list, queueState, false);
  if (file) file->setState(workState);
  return file;
}

actions::AConvert* queuedConvertAction(File& file) {
  auto* action = dynamic_cast<actions::AConvert*>(file.getCurrentAction());
  if (action) return action;
  ActiveFilesLock lock = lockListOf(file);
  file.setState(fileReady);
  wakeFileQueue(file, FileQueue::performAction);
  return nullptr;
}

void passOnConvertedFile(File& file, FileLogs& logs) {
  logFinishedFile(logs, file, false);
  passOnFile(file);
}

void passOnFile(File& file) {
  if (isLastUse(file)) {
    // The temporary copy goes first, while the file's record is still there to name it.
    deleteTempFile(file);
    File* record = &file;
    if (ActiveFiles* list = file.list()) removeActiveFile(*list, record);
    return;
  }
  // Set before queueing, so the file is not queued with its old index.
  setActionIndex(file, -1);
  ActiveFilesLock lock = lockListOf(file);
  file.queueForWorker();
}

void handBackFailedFile(File& file, const CWException& failure) {
  file.setText(failure.message(), failure.failNow());
  ActiveFilesLock lock = lockListOf(file);
  if (failure.failNow()) {
    file.queueForWorker();
  } else {
    switchToRetry(file);
  }
}
