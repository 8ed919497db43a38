// Every save the window makes goes here, and they run one after another on
// one worker: the window's thread commits its edits and takes the document
// (FrameBackend::prepareSave), the worker waits for the files-in-work lock
// and the writer and writes, so the window keeps answering while a save
// waits or a slow disc writes. GUI thread only.
#pragma once

#include "dialogs/SerialWorker.h"

#include <functional>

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
  bool busy() const { return worker_.busy(); }

 private:
  void queue(bool underLock, std::function<void(bool)> done);

  FrameBackend& backend_;
  dialogs::SerialWorker<bool> worker_;  // last: stopped before the rest goes
};

}  // namespace gui
