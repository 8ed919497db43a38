// A FrameBackend for the window's own tests: no engine, every request
// counted, the answers set by the test.
#pragma once

#include "gui/shared/FrameBackend.h"
#include "model/files/ActiveFiles.h"

#include <atomic>
#include <functional>
#include <thread>

namespace guitest {

// Answers the window's requests from plain fields that the test sets, and adds to counters that
// the test reads afterwards. startProcessing and completeStop move one shared running flag, which
// schedulerRunning reports and a test may also set directly. The hold flags and the counters of
// stops and saves are atomic, so those calls may run on another thread while the test watches them
// or lets them go.
class FakeBackend : public gui::FrameBackend {
 public:
  // Spins while holdLoad is set, so the flag has to be cleared from another thread than the one
  // loading, or the load never returns.
  bool load() override {
    while (holdLoad) std::this_thread::yield();
    return loadResult;
  }
  bool startProcessing() override {
    running = startResult;
    return startResult;
  }
  bool schedulerRunning() const override { return running; }
  // Leaves running as it is: a requested stop still counts as running until completeStop clears
  // the flag.
  void requestStop() override { ++stopRequests; }
  void completeStop() override {
    ++stopsCompleted;
    running = false;
  }
  bool saveSettings() override {
    while (holdSave) std::this_thread::yield();
    ++saves;
    // The count has already gone up, so the first failingSaves calls fail: with 2, saves 1 and 2
    // return false and the third returns true. saveSettingsUnderLock raises the same count and so
    // uses up failures too.
    return saves > failingSaves;
  }
  void saveSettingsUnderLock() override { ++saves; }
  void freeTransferWorkers() override { ++transferFrees; }
  void checkConfiguration() override { ++checks; }
  std::optional<gui::ProcessingCounts> counts() override { return gui::ProcessingCounts{active, waiting, seconds}; }
  int connectionState() const override { return 0; }
  bool guiLocked() const override { return locked; }
  bool simpleMode() const override { return false; }
  std::optional<unsigned long> mirrorArchiveFileNumber() const override { return mirrorNumber; }
  void setMirrorArchiveFileNumber(unsigned long number) override { mirrorNumber = number; }
  bool hasOldWaitFiles() override { return oldWaitFiles; }
  void convertOldWaitFiles() override {
    oldWaitFiles = false;
    ++oldWaitFileConversions;
  }
  int autostartMode() const override { return 0; }
  void endProcessing() override {
    ++ends;
    // Calling an empty std::function throws, so the hook runs only when a test has set it.
    if (onEndProcessing) onEndProcessing();
  }
  ActiveFiles* filesInWork() override { return files; }
  waitFilesType* waitingFiles() override { return nullptr; }
  int deleteFilesInWork(const std::vector<FileId>&) override { return 0; }
  int deleteWaitingFiles(const std::vector<WaitFile*>&) override { return 0; }
  int activateFromWait(const std::vector<FileId>&) override { return 0; }
  std::vector<QStringList> logLines(int) override { return {}; }
  bool takeLogChanged(int) override { return false; }
  void clearLog(int) override {}
  void clearFilesInWork() override {}
  void clearWaitingFiles() override {}
  int clearProgramLogsAndTemp() override { return 0; }
  QString logPath(int) override { return {}; }
  std::size_t logCapacity() override { return 500; }

  bool loadResult = true;
  std::atomic<bool> holdLoad = false;
  bool startResult = true;
  std::atomic<bool> running = false;
  bool locked = false;
  std::atomic<bool> holdSave = false;
  int failingSaves = 0;
  std::atomic<int> stopRequests = 0;
  std::atomic<int> stopsCompleted = 0;
  std::atomic<int> saves = 0;
  int transferFrees = 0;
  int checks = 0;
  int ends = 0;
  std::uint64_t active = 0;
  std::uint64_t waiting = 0;
  int seconds = -1;
  std::optional<unsigned long> mirrorNumber;
  bool oldWaitFiles = false;
  int oldWaitFileConversions = 0;
  std::recursive_mutex filesInWorkLock;
  ActiveFiles* files = nullptr;  // the test's files in work
  std::function<void()> onEndProcessing;  // what the engine's last stop does
};

}  // namespace guitest
