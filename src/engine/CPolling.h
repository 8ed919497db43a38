// The scheduler of the engine: a worker whose loop wakes at least every
// `wakeInterval` ms, activates timed files whose time has come, and every
// `pollInterval` ms makes a pass: the Quorvane steps, the log clean-up, the
// start of every registered worker that does not run, the folder checks.
// It also starts, stops, suspends and resumes the whole engine.
//
// What the scheduler does not own comes in through seams: the workers through
// the WorkerRegistry, the Quorvane steps through QuorvanePass, and the work
// of the files-in-work list, the settings and the folders through
// SchedulerHooks (an empty hook is skipped).
//
// Threads: `connect`, `stop`, `suspendAll`, `resumeAll` come from the main or
// service thread; everything else runs on the scheduler's own thread.
#pragma once

#include "engine/CVandrelThread.h"
#include "engine/QuorvanePass.h"
#include "engine/WorkerRegistry.h"
#include "platform/Clock.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

class CPolling;

struct SchedulerSettings {
  // Setting `pollinterval`: milliseconds between passes.
  std::uint32_t pollInterval = 4000;
  // Longest sleep between two wakes.
  std::uint32_t wakeInterval = 990;
  // Milliseconds between two saves of the settings.
  std::uint64_t settingsSaveInterval = 300'000;
  // Command-line switch -superdebug: also read dropped packages from
  // "Incoming_Packages" in the program folder.
  bool superdebug = false;
};

struct SchedulerHooks {
  // At connect, before the flags are set (per-folder counters, process watchdog entries).
  std::function<void()> prepareProcessing;
  // At the begin of the loop and on restart: folder roles, transfer workers
  // (registered in the upload and download slots), file wait starts.
  std::function<void(CPolling&)> setupPolling;
  // After the stop: server-busy records, alert marks, folder error states.
  std::function<void()> cleanup;
  // Activates the timed files due at `nowTick` and returns the earliest
  // activation tick still waiting (noTimedFiles when none). Takes the
  // active-files lock.
  std::function<std::uint64_t(std::uint64_t nowTick)> activateTimedFiles;
  // Sets the bytes in work (which intake raises and compares with a
  // folder's `maxtempsize`) to the sum of the sizes of all files in work.
  // Takes the active-files lock.
  std::function<void()> recountBytesInWork;
  // After the workers stopped: files that were uploading go back to the
  // upload queue. Takes the active-files lock.
  std::function<void()> returnUploadingFiles;
  // Saves the settings (headless; with a window the window is asked).
  // Takes the active-files lock first (it comes before the CSave lock).
  std::function<void()> saveSettings;
  // Fail-folder clean-up of a pass.
  std::function<void()> cleanFailFolders;
  // Statistics' day change at the end of a pass.
  std::function<void()> statisticsDayChange;
  // Asked before a pass starts the workers: false while the configuration
  // check fails (service mode), and no worker is started.
  std::function<bool()> configurationReady;
  // The socket link: started on a pass after the workers when it is wanted
  // and not running; stopped with the workers.
  std::function<void()> startSocketLink;
  std::function<void()> stopSocketLink;
  // Pass checks after the workers were started.
  std::function<void()> processWatchdog;
  std::function<void()> dialogMonitor;
};

class CPolling : public CVandrelThread {
 public:
  static constexpr std::uint64_t noTimedFiles = std::numeric_limits<std::uint64_t>::max();
  static constexpr int firstPassCounter = 90;
  static constexpr int passesBetweenCleanups = 100;
  // GUI message codes (WM_USER+1) of the scheduler.

  // `runState`: the run flags of the engine, which the scheduler sets
  // (FlowModel::sharedRunState); tests may leave the scheduler its own.
  explicit CPolling(SchedulerSettings settings = {}, SchedulerHooks hooks = {},
                    std::shared_ptr<RunState> runState = std::make_shared<RunState>());
  RunState& runState() const { return *runState_; }

  WorkerRegistry& workers() { return workers_; }
  void setQuorvane(std::shared_ptr<QuorvanePass> quorvane);
  void setSettings(const SchedulerSettings& settings);
  SchedulerSettings settings() const;

  // Starts processing; true when it runs (or ran already).
  bool connect();
  // Stops processing: every worker is asked to stop, then the scheduler.
  bool stop(bool wait) override;
  void stopThreads(bool setStop, bool wait);
  // Pause and continue the engine while a configuration from Quorvane is applied.
  void suspendAll();
  void resumeAll();
  void freeTransferThreads();
  void cleanup();
  // The restart command: rebuild the transfer workers.
  void wakeUp() { restartEvent_.set(); }

  // One wake of the loop: timed files, SMS, a pass when due, the settings save.
  void handleWake();
  // Lowers the earliest activation tick of the timed files (File::setTimer).
  void lowerNextActivateTick(std::uint64_t tick);
  std::uint64_t nextActivateTick() const { return nextActivateTick_.load(); }
  // The settings were saved by someone else.
  void noteSettingsSaved() { lastSettingsSaveTick_ = platform::tickCount(); }

  std::uint64_t passesMade() const { return passesMade_.load(); }
  std::uint64_t wakeCount() const { return wakes_.load(); }
  // Seconds to the next pass for the main window: -1 stopped.
  int countdown() const { return countdown_.load(); }

 protected:
  void go() override;
  std::uint32_t stopAllowance() const override;

 private:
  void setupPolling();
  void makePass(std::uint64_t nowTick);
  void activateTimedFiles(std::uint64_t nowTick);
  void quorvaneSteps();
  void cleanupFiles();
  void startWorkers();
  void saveSettingsWhenDue(std::uint64_t nowTick);
  std::shared_ptr<QuorvanePass> quorvane() const;

  const std::shared_ptr<RunState> runState_;
  WorkerRegistry workers_{runState_};
  const SchedulerHooks hooks_;
  mutable std::mutex settingsMutex_;
  SchedulerSettings settings_;
  std::shared_ptr<QuorvanePass> quorvane_;

  platform::Event restartEvent_{false, false};
  std::atomic<std::uint64_t> nextActivateTick_{noTimedFiles};
  std::atomic<std::uint64_t> lastSettingsSaveTick_{0};
  std::uint64_t lastPassTick_ = 0;
  bool passMade_ = false;
  std::atomic<int> passCounter_{firstPassCounter};
  std::atomic<std::uint64_t> passesMade_{0};
  std::atomic<std::uint64_t> wakes_{0};
  std::atomic<int> countdown_{-1};
};
