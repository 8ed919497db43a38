// The loop of the workers that take the files Convert actions queued for
// them (the conversion, PitStop and Photoshop workers): while processing
// runs and no stop is asked, the next file in the worker's queue state moves
// to its work state and is worked on, and the worker may pause between two
// files. A file whose template lost its Convert action meanwhile goes back
// to the action worker instead.
#pragma once

#include "engine/CVandrelThread.h"

#include <memory>

struct EngineServices;
class File;

namespace actions {
class AConvert;
}

class QueueWorker : public CVandrelThread {
 public:
  // The file states of the worker's queue: waiting for it, in its work.
  struct States {
    int queued;
    int working;
  };

 protected:
  QueueWorker(QString name, std::uint32_t stopTimeout, std::shared_ptr<EngineServices> services, States states);

  // One wake's work: the queued files, one at a time.
  void processQueuedFiles();
  // The file becomes the worker's current file, a tenth of it shown done.
  void startFile(File& file);

 private:
  // The work on one file; its failures end here.
  virtual void processFile(File& file, actions::AConvert& action) = 0;
  // Before the worker parks for a pause: work done ahead of the queue is
  // finished and dropped, so nothing runs or is held while paused.
  virtual void setAsideWorkAhead() {}

  const std::shared_ptr<EngineServices> services_;
  const States states_;
};
