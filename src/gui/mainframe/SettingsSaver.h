// Every save the window makes goes here, and they run one after another on
// one worker: the window's thread commits its edits and takes the document
// (FrameBackend::prepareSave), the worker waits for the files-in-work lock
// and the writer and writes, so the window keeps answering while a save
// waits or a slow disc writes. GUI thread only.
//
// The document is taken only while no save runs: taking it renumbers the
// model, which the running save's data files read. Saves asked for
// meanwhile become one, taken when the running one has reported.
#pragma once

#include "dialogs/SerialWorker.h"

#include <functional>
#include <vector>

namespace gui {

class FrameBackend;

class SettingsSaver {
 public:
  explicit SettingsSaver(FrameBackend& backend) : backend_(backend) {}

  // The operator's edits are saved now; `done` gets the result on the GUI thread.
  void save(std::function<void(bool saved)> done = {});
  // Code 19: a save under the files-in-work lock, the scheduler told after.
  void saveUnderLock();
  // A save is under way or waiting.
  bool busy() const { return running_ || !waiting_.empty(); }

 private:
  struct Request {
    bool underLock = false;
    std::function<void(bool)> done;
  };
  void queue(Request request);
  void startNext();

  FrameBackend& backend_;
  std::vector<Request> waiting_;
  bool running_ = false;
  dialogs::SerialWorker<bool> worker_;  // last: stopped before the rest goes
};

}  // namespace gui
