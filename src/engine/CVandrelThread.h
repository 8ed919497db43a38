// The base of every long-lived worker thread of the engine.
//
// A worker is a named object that owns one thread at a time, a stop event, a
// stopped event, a work event and a lock for its current-file fields. Derived
// classes write `go`, the thread body; it must return soon after the stop
// event is set or its engine's `processingRunning` is cleared, and it must handle its own
// CWExceptions: anything that escapes `go` is a fault for the crash handling.
//
// Workers are always owned through std::shared_ptr (create them with
// std::make_shared): the running thread holds a reference of its own, so a
// worker that misses its stop time-out can be abandoned (no thread is ever
// killed) without its memory going away under it. An abandoned worker is not
// started again until its old thread has ended by itself.
//
// Pause gate: `suspend` asks the worker to pause at its next gate. The waits
// of the framework (`waitStopOrWork`, `waitEvents`) are gates, and `pausePoint`
// is one for long inner loops. A worker must never pass a gate while it holds
// a lock, so a paused worker never blocks anyone else.
#pragma once

#include "model/flow/RunState.h"
#include "platform/Event.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class File;
class FolderNode;

class CVandrelThread : public std::enable_shared_from_this<CVandrelThread> {
 public:
  static constexpr int nodeType = 24;
  static constexpr std::uint32_t shortStopTimeout = 10'000;
  static constexpr std::uint32_t longStopTimeout = 60'000;
  // Watchdog: an application worker silent this long during the night hours
  // gets its application restarted.
  static constexpr std::uint64_t watchdogSilence = 1'800'000;
  static constexpr int watchdogFirstHour = 1;
  static constexpr int watchdogLastHour = 5;
  static constexpr std::uint64_t watchdogMinimumHours = 10;

  // Called on the worker's thread after an exception escaped `go` and was
  // logged. The crash handling installs the real one; the default aborts so
  // the process-wide handler writes its dump.
  using CrashHandler = std::function<void(CVandrelThread& worker, const QString& message)>;
  // Called when a worker is abandoned after its stop time-out, so that the
  // files it held go back to their queues.
  using AbandonHandler = std::function<void(CVandrelThread& worker)>;

  CVandrelThread(QString name, std::uint32_t stopTimeout, bool useConfiguredPriority = true);
  virtual ~CVandrelThread();
  CVandrelThread(const CVandrelThread&) = delete;
  CVandrelThread& operator=(const CVandrelThread&) = delete;

  int getType() const { return nodeType; }
  const QString& name() const { return name_; }
  std::uint32_t stopTimeout() const { return stopTimeout_; }
  bool useConfiguredPriority() const { return useConfiguredPriority_; }

  // Starts the thread; does nothing while it runs (or while an abandoned
  // thread of this worker has not ended yet).
  virtual void start();
  // Asks the thread to end. With `wait`, waits for it (see checkStopped).
  virtual bool stop(bool wait);
  // Waits for the thread until stopTimeout after the last stop request.
  // True when it ended by itself or was not running; false when it missed the
  // time-out and was abandoned.
  bool checkStopped();
  bool isRunning() const { return running_.load(); }
  // An abandoned thread of this worker is still alive.
  bool isAbandoned() const { return abandoned_.load(); }
  // Wall-clock seconds since 1970 of the last start (shown by the monitor views).
  qint64 startTime() const { return startTime_.load(); }
  // Linux thread id of the current (or last) thread, 0 before the first start.
  unsigned long threadId() const { return threadId_.load(); }

  // Sets the work event (the one-line wake of the simple workers).
  virtual void wake() { workEvent_.set(); }

  // Cooperative pause. `waitUntilPaused` returns true once the worker is
  // parked at a gate, idle in a framework wait or not running.
  // Virtual so that a worker with threads of its own can pass it on.
  virtual void suspend();
  virtual void resume();
  bool waitUntilPaused(std::uint32_t timeoutMs);
  bool isSuspended() const { return suspended_.load(); }
  // The worker waits at a pause gate.
  bool isParked() const;

  // The worker's lock: guards the current-file fields.
  std::recursive_mutex& lock() { return lock_; }

  // Current-file bookkeeping read by the monitor views.
  void setfile(File* file, FolderNode* folder);
  void clearfile();
  File* currentFile() const;
  FolderNode* currentFolder() const;

  // Sign of life of the workers that drive an application.
  void signOfLife();
  // Restarts the driven application when it has been silent for too long at
  // night and the worker has run long enough; called from the worker's loop.
  void watchdog();
  // The local wall-clock hour (0-23); replaceable in tests.
  void setHourSource(std::function<int()> hourSource);

  // The run flags of the engine the worker belongs to, for the trace of a
  // stop (the registry of the engine's scheduler attaches them).
  void setRunState(std::shared_ptr<const RunState> runState);

  static void setCrashHandler(CrashHandler handler);
  static void setAbandonHandler(AbandonHandler handler);

 protected:
  virtual void go() = 0;
  // Restarts the application the worker drives; only the application workers
  // implement it.
  virtual void restartApp();
  // Milliseconds a waiting stop grants the thread, counted from the stop request.
  virtual std::uint32_t stopAllowance() const { return stopTimeout_; }

  platform::Event& stopEvent() { return stopEvent_; }
  platform::Event& workEvent() { return workEvent_; }
  // True once stop was asked for this run.
  bool stopRequested() const { return stopRequested_.load(); }

  // Waits on the stop event and the work event: 0 stop, 1 work,
  // platform::Event::timedOut. A pause gate.
  int waitStopOrWork(std::uint32_t timeoutMs = platform::Event::infinite);
  // Waits on any events (index of the signalled one or timedOut). A pause gate.
  int waitEvents(std::initializer_list<platform::Event*> events, std::uint32_t timeoutMs);
  // Parks while the worker is suspended; returns at once otherwise or when
  // stop is requested.
  void pausePoint();

 private:
  static void threadProcedure(std::shared_ptr<CVandrelThread> self, std::shared_ptr<platform::Event> begun);
  void runGo();
  void abandon();
  void setIdle(bool idle);

  const QString name_;
  const std::uint32_t stopTimeout_;
  // Gives the worker's thread the nice value of the run state's `cpupriority`
  // and, where the run state asks for it, the batch policy.
  void applyConfiguredPriority();

  const bool useConfiguredPriority_;

  platform::Event stopEvent_{false, false};
  platform::Event stoppedEvent_{false, false};
  platform::Event workEvent_{false, false};

  // Guards thread_ and the start/stop transitions.
  std::mutex stateMutex_;
  std::thread thread_;
  // A leaf lock: stop reads the flags for its trace line under it.
  mutable std::mutex runStateMutex_;
  std::shared_ptr<const RunState> runState_;  // under runStateMutex_
  std::atomic<bool> running_{false};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<unsigned long> threadId_{0};
  std::atomic<std::uint64_t> stopTick_{0};
  std::atomic<std::uint64_t> startTick_{0};
  std::atomic<std::uint64_t> lastAliveTick_{0};
  std::atomic<qint64> startTime_{0};

  // Pause gate.
  mutable std::mutex gateMutex_;
  std::condition_variable gateChanged_;
  std::atomic<bool> suspended_{false};
  bool parked_ = false;
  bool idle_ = false;

  mutable std::recursive_mutex lock_;
  File* currentFile_ = nullptr;
  FolderNode* currentFolder_ = nullptr;

  std::function<int()> hourSource_;
};
