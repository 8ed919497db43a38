// Every save the window makes goes here, and they run one after another:
// the window's thread commits its edits and takes the document
// (FrameBackend::prepareSave), then the files are written. The closing save
// writes on one worker, while the window holds its input and its views (the
// data files walk the live model: statistics, folder databases); every
// other save writes on the window's thread, since the operator may edit the
// model again at once and nothing may walk it meanwhile. GUI thread only.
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
  // The closing save, on the worker: the caller holds the window's input
  // and views until `done`.
  void saveOnWorker(std::function<void(bool saved)> done);
  // Code 19: a save under the files-in-work lock, the scheduler told after.
  void saveUnderLock();
  // A save is under way or waiting.
  bool busy() const { return running_ || !waiting_.empty(); }

 private:
  struct Request {
    bool underLock = false;
    std::function<void(bool)> done;
    bool onWorker = false;
  };
  void queue(Request request);
  void startNext();

  FrameBackend& backend_;
  std::vector<Request> waiting_;
  bool running_ = false;
  dialogs::SerialWorker<bool> worker_;  // last: stopped before the rest goes
};

}  // namespace gui
