// The action worker: takes the ready files (state 0), highest action
// priority first, and runs their template's actions from the current action
// on. A file without template (a failed file) is moved to its fail folder and
// reported. Only this worker runs the actions of ready files; the other
// workers take files from their own states.
#pragma once

#include "engine/CVandrelThread.h"

#include <memory>
#include <set>

class ActiveFiles;
struct EngineServices;

class CPerformAction : public CVandrelThread {
 public:
  // A file its own run set back to ready is tried again after this long, so
  // an action that keeps refusing a file cannot make the worker spin.
  static constexpr std::uint32_t readyAgainDelay = 1000;

  // Runs the files in work of `services`; writes finished.log and failed.log
  // through them.
  explicit CPerformAction(std::shared_ptr<EngineServices> services);

  bool stop(bool wait) override;
  // Runs the file's actions; true when the file is finished and leaves the
  // system. The file must be in state 0 or 1 and held by this worker.
  bool processAction(File& file);
  // Runs the ready files while processing is allowed (one wake's work).
  void processReadyFiles();

 protected:
  void go() override;

 private:
  void processFailedFile(File& file);
  bool moveToFailFolder(File& file);
  ActiveFiles& activeFiles() const;

  const std::shared_ptr<EngineServices> services_;
  // Files this round set back to ready; meeting one again ends the round.
  std::set<const File*> readyAgain_;
  bool tryAgainSoon_ = false;
};
