/*
 * Takes queued files one by one, hands those that still have a Convert action to processFile, and
 * offers a pause after each file.
 */
#include "convert/QueueWorker.h"

#include "convert/QueuedFiles.h"
#include "engine/EngineServices.h"
#include "model/files/File.h"

QueueWorker::QueueWorker(QString name, std::uint32_t stopTimeout, std::shared_ptr<EngineServices> services,
                         States states)
    : CVandrelThread(std::move(name), stopTimeout), services_(std::move(services)), states_(states) {}

void QueueWorker::processQueuedFiles() {
  auto& model = services_->flowModel;
  while (model.runState().processingRunning.load() && !stopRequested()) {
    File* file = takeQueuedFile(model.activeFiles(), states_.queued, states_.working);
    if (!file) return;
    if (actions::AConvert* action = queuedConvertAction(*file)) processFile(*file, *action);
    // This has to come before pausePoint, where the worker may park.
    if (isSuspended()) setAsideWorkAhead();
    pausePoint();
  }
}

void QueueWorker::startFile(File& file) {
  setfile(&file, file.hotFolder);
  // A file of 5000 bytes starts at 500 done.
  file.bytesDone = file.size / 10;
}
