// Every save the window makes goes here, and they write one after another
// on one worker: the window's thread commits its edits and takes what the
// save writes from the model it edits (FrameBackend::prepareSave: the
// document, the statistics, which folder databases), then the worker writes
// the files, so a slow disc never holds the window. GUI thread only.
//
// What a save writes is taken only while no save writes: taking the
// document renumbers the model. Saves asked for meanwhile become one, taken
// when the running one has reported, so the last edit is always written.
#pragma once

#include "dialogs/workers/SerialWorker.h"

#include <functional>
#include <vector>

namespace gui {

class FrameBackend;

class SettingsSaver {
 public:
  explicit SettingsSaver(FrameBackend& backend) : backend_(backend) {}

  // The operator's edits are saved; `done` gets the result on the GUI thread.
  // The closing save is one of these: the caller holds the window's input
  // and views until `done`.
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
