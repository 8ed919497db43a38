/*
 * Runs one thread per worker object through start, cooperative stop and, when the stop takes too
 * long, abandonment. The new thread holds a shared reference to its worker and runs go inside
 * runGo, which catches what escapes and then clears the running flag under the state lock. A stop
 * sets a flag and an event, and checkStopped then joins the thread or, past the allowance,
 * detaches it. Suspending works through a gate that the framework waits pass, so a worker pauses
 * only at points it reaches itself. The worker must be owned by a shared_ptr before start is
 * called.
 */
#include "engine/CVandrelThread.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "platform/Clock.h"
#include "platform/SystemError.h"
#include "platform/ThreadPriority.h"

#include <QDateTime>
#include <QTime>

#include <cassert>
#include <cstdlib>

#include <unistd.h>

namespace {

constexpr qsizetype maxExceptionText = 999;

// Guards both handlers, and only while they are copied or replaced. They are called without it, so
// a handler may install another one.
std::mutex handlerMutex;

void abortOnCrash(CVandrelThread&, const QString&) { std::abort(); }

CVandrelThread::CrashHandler& crashHandler() {
  static CVandrelThread::CrashHandler handler = abortOnCrash;
  return handler;
}

CVandrelThread::AbandonHandler& abandonHandler() {
  static CVandrelThread::AbandonHandler handler;
  return handler;
}

int localHour() { return QTime::currentTime().hour(); }

}  // namespace

CVandrelThread::CVandrelThread(QString name, std::uint32_t stopTimeout, bool useConfiguredPriority)
    : name_(std::move(name)),
      stopTimeout_(stopTimeout),
      useConfiguredPriority_(useConfiguredPriority),
      hourSource_(localHour) {}

CVandrelThread::~CVandrelThread() {
  // The last reference may be the one the thread itself drops as it ends.
  if (thread_.joinable()) {
    // A thread cannot join itself, and destroying a std::thread that is still joinable terminates
    // the process, so one of the two branches has to run.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

void CVandrelThread::setCrashHandler(CrashHandler handler) {
  std::lock_guard guard(handlerMutex);
  // An empty handler brings back the aborting default, so runGo can call the handler without
  // testing it.
  crashHandler() = handler ? std::move(handler) : CrashHandler(abortOnCrash);
}

void CVandrelThread::setAbandonHandler(AbandonHandler handler) {
  std::lock_guard guard(handlerMutex);
  abandonHandler() = std::move(handler);
}

void CVandrelThread::setRunState(std::shared_ptr<const RunState> runState) {
  std::lock_guard guard(runStateMutex_);
  runState_ = std::move(runState);
}

void CVandrelThread::start() {
  std::lock_guard guard(stateMutex_);
  if (running_.load()) return;
  if (abandoned_.load()) {
    debugLog("CVandrelThread %s not started: its abandoned thread id %lu has not ended yet", name_, threadId_.load());
    return;
  }
  // The previous thread ended by itself; it has nothing left to do but return.
  if (thread_.joinable()) thread_.join();

  const std::uint64_t now = platform::tickCount();
  // The watchdog measures silence and running time from these ticks; values left from an earlier
  // run could make it restart the application at once.
  stopTick_ = now;
  startTick_ = now;
  lastAliveTick_ = now;
  // A stop asked of the previous run must not end this one.
  stopEvent_.reset();
  stoppedEvent_.reset();
  stopRequested_ = false;
  running_ = true;

  auto begun = std::make_shared<platform::Event>(true, false);
  thread_ = std::thread(threadProcedure, shared_from_this(), begun);
  // The thread stores its id before it sets this event, so the trace line below shows the new id.
  // Waiting under stateMutex_ cannot deadlock, because the thread needs that lock only at its end.
  begun->wait();
  debugLog("starting thread %s id %lu", name_, threadId_.load());
  startTime_ = QDateTime::currentSecsSinceEpoch();
}

bool CVandrelThread::stop(bool wait) {
  // Also true for an abandoned worker, whose running_ is already cleared although its old thread
  // may still live.
  if (!running_.load()) return true;
  bool connected = false;
  {
    std::lock_guard guard(runStateMutex_);
    connected = runState_ && runState_->processingRunning.load();
  }
  debugLog("stop thread %s setevent(stop) id %lu bool bwait %i connect %i", name_, threadId_.load(), wait ? 1 : 0,
           connected ? 1 : 0);
  // A repeated request keeps the time-out counted from the first one.
  if (!stopRequested_.exchange(true)) stopTick_ = platform::tickCount();
  // The event ends a framework wait, while the notify below ends a park at the gate. The worker
  // may be in either, so both are needed.
  stopEvent_.set();
  {
    // Pairs with the gate's check, so a worker about to park cannot miss the stop.
    std::lock_guard gate(gateMutex_);
  }
  gateChanged_.notify_all();
  // Without waiting, true means only that the stop was asked for, not that the thread has ended.
  return wait ? checkStopped() : true;
}

bool CVandrelThread::checkStopped() {
  debugLog("CVandrelThread::checkStopped() %s %lu", name_, threadId_.load());
  if (!running_.load()) {
    std::lock_guard guard(stateMutex_);
    // Checked again under the lock: a start in between would have put a live thread here, and
    // joining that could block without limit.
    if (!running_.load() && thread_.joinable()) thread_.join();
    return true;
  }
  const std::uint64_t started = platform::tickCount();
  const std::uint64_t elapsed = started - stopTick_.load();
  const std::uint64_t allowance = stopAllowance();
  // The time already spent since the first request is deducted. With an allowance of 10000 ms and
  // a request 3000 ms ago, 7000 ms remain; after 12000 ms the result is 0, not a wrapped unsigned
  // number.
  const std::uint64_t remaining = elapsed >= allowance ? 0 : allowance - elapsed;
  debugLog("CVandrelThread::checkStopped() %s id %lu WAITING %lu", name_, threadId_.load(),
           static_cast<unsigned long>(remaining));
  // runGo clears running_ shortly before it sets the event, so a time-out between the two still
  // counts as ended.
  const bool ended = stoppedEvent_.wait(static_cast<std::uint32_t>(remaining)) || !running_.load();
  debugLog("CVandrelThread::checkStopped() after wait %s id %lu %lu ticks : %lu", name_, threadId_.load(),
           ended ? 0ul : 258ul, static_cast<unsigned long>(platform::tickCount() - started));
  {
    std::lock_guard guard(stateMutex_);
    // runGo clears running_ under this same lock. If it is still set here, the thread cannot
    // finish until the abandonment is complete.
    if (ended || !running_.load()) {
      if (thread_.joinable()) thread_.join();
      return true;
    }
    abandon();
  }
  // Outside the state lock: the handler may look at or restart workers.
  AbandonHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = abandonHandler();
  }
  if (handler) handler(*this);
  return false;
}

// Never kill a thread: it may hold a lock or be half-way through a list. It is
// left to end by itself; its reference keeps this object alive until then.
void CVandrelThread::abandon() {
  const auto allowance = static_cast<unsigned long>(stopAllowance());
  debugLogFlush("Abandoning thread %s id %lu: it did not stop within %lu ms", name_, threadId_.load(), allowance);
  writelog("Thread %s did not stop within %lu ms and was abandoned", name_, allowance);
  // The caller holds stateMutex_. From here abandoned_ keeps start from creating a second thread,
  // until runGo clears it at the end of the old one.
  abandoned_ = true;
  running_ = false;
  thread_.detach();
}

void CVandrelThread::threadProcedure(std::shared_ptr<CVandrelThread> self, std::shared_ptr<platform::Event> begun) {
  self->threadId_ = static_cast<unsigned long>(::gettid());
  begun->set();
  self->runGo();
}

void CVandrelThread::applyConfiguredPriority() {
  int priority = 0;
  bool batch = false;
  {
    // The values are copied so that the platform calls run outside the lock. A failure there is
    // only logged, and the worker runs on with the scheduling it has.
    std::lock_guard guard(runStateMutex_);
    if (!useConfiguredPriority_ || !runState_) return;
    priority = runState_->threadPriority.load();
    batch = runState_->batchWorkers.load();
  }
  if (int error = 0; !platform::applyThreadPriority(priority, error)) {
    debugLog("CVandrelThread %s cpupriority %i (nice %i) not applied: %s", name_, priority,
             platform::niceForPriority(priority), platform::systemErrorText(error));
  }
  if (int error = 0; batch && !platform::runAsBatchThread(error)) {
    debugLog("CVandrelThread %s batch scheduling not applied: %s", name_, platform::systemErrorText(error));
  }
}

void CVandrelThread::runGo() {
  debugLog("starting %s id %lu handle %lu", name_, threadId_.load(),
           static_cast<unsigned long>(pthread_self()));
  applyConfiguredPriority();
  clearfile();
  QString crash;
  // An exception that left the thread function would call std::terminate before anything was
  // logged here.
  try {
    go();
  } catch (const std::exception& e) {
    crash = getExceptionText(e);
  } catch (...) {
    crash = QStringLiteral("unknown exception");
  }
  // Null stands for no exception; a text that is empty but not null still counts as a crash.
  if (!crash.isNull()) {
    crash.truncate(maxExceptionText);
    debugLog("CVandrelThread EXCEPTION %s id %lu", crash, threadId_.load());
    logHeapUsed();
    debugLogFlush("CVandrelThread EXCEPTION %s thread %s", crash, name_);
    CrashHandler handler;
    {
      std::lock_guard lock(handlerMutex);
      handler = crashHandler();
    }
    // Runs on the worker's own thread while running_ is still set. If the handler returns, the
    // thread goes on to end in the normal way.
    handler(*this, crash);
  }
  clearfile();
  debugLog("thread setStopped %s setevent(stopped) id %lu ", name_, threadId_.load());
  if (abandoned_.load()) debugLog("abandoned thread %s id %lu has ended", name_, threadId_.load());
  {
    // Under the state lock, so that an abandonment and this end cannot cross.
    std::scoped_lock transition(stateMutex_, gateMutex_);
    // gateMutex_ is held too because waitUntilPaused tests running_ under it; otherwise the notify
    // could fall between its test and its wait.
    running_ = false;
    abandoned_ = false;
  }
  gateChanged_.notify_all();
  stoppedEvent_.set();
}

void CVandrelThread::suspend() {
  std::lock_guard gate(gateMutex_);
  // A start does not clear this flag, so a worker started while suspended parks at its first gate.
  suspended_ = true;
}

void CVandrelThread::resume() {
  {
    std::lock_guard gate(gateMutex_);
    suspended_ = false;
  }
  gateChanged_.notify_all();
}

bool CVandrelThread::waitUntilPaused(std::uint32_t timeoutMs) {
  std::unique_lock gate(gateMutex_);
  // Idle counts as paused because waitEvents passes the gate before it returns. Call suspend
  // first, or an idle worker may go on right after this returns true.
  return gateChanged_.wait_for(gate, std::chrono::milliseconds(timeoutMs),
                               [&] { return parked_ || idle_ || !running_.load(); });
}

bool CVandrelThread::isParked() const {
  std::lock_guard gate(gateMutex_);
  return parked_;
}

void CVandrelThread::pausePoint() {
  std::unique_lock gate(gateMutex_);
  // A stop outranks a suspension: a suspended worker must still be able to run to its end.
  if (!suspended_.load() || stopRequested_.load()) return;
  parked_ = true;
  gateChanged_.notify_all();
  gateChanged_.wait(gate, [&] { return !suspended_.load() || stopRequested_.load(); });
  parked_ = false;
}

void CVandrelThread::setIdle(bool idle) {
  {
    std::lock_guard gate(gateMutex_);
    idle_ = idle;
  }
  gateChanged_.notify_all();
}

int CVandrelThread::waitStopOrWork(std::uint32_t timeoutMs) { return waitEvents({&stopEvent_, &workEvent_}, timeoutMs); }

int CVandrelThread::waitEvents(std::initializer_list<platform::Event*> events, std::uint32_t timeoutMs) {
  setIdle(true);
  const int result = platform::Event::waitAny(events, timeoutMs);
  setIdle(false);
  // The result is kept across the park, so a wake is not lost. When a stop ends the park, the
  // result can still be work or a time-out, with stopRequested() already true.
  pausePoint();
  return result;
}

void CVandrelThread::setfile(File* file, FolderNode* folder) {
  debugLog("setfile A %lu", threadId_.load());
  {
    // Both fields change under one lock. A reader that needs a matching pair must hold lock()
    // around both getters, which works because the mutex is recursive.
    std::lock_guard guard(lock_);
    currentFile_ = file;
    currentFolder_ = folder;
  }
  debugLog("setfile B %lu", threadId_.load());
}

void CVandrelThread::clearfile() {
  std::lock_guard guard(lock_);
  if (currentFile_ != nullptr) {
    debugLog("CVandrelThread %s clearfile %x", name_, reinterpret_cast<std::uintptr_t>(currentFile_));
  }
  currentFile_ = nullptr;
}

File* CVandrelThread::currentFile() const {
  std::lock_guard guard(lock_);
  return currentFile_;
}

FolderNode* CVandrelThread::currentFolder() const {
  std::lock_guard guard(lock_);
  return currentFolder_;
}

void CVandrelThread::signOfLife() { lastAliveTick_ = platform::tickCount(); }

void CVandrelThread::setHourSource(std::function<int()> hourSource) {
  hourSource_ = hourSource ? std::move(hourSource) : std::function<int()>(localHour);
}

void CVandrelThread::watchdog() {
  const std::uint64_t now = platform::tickCount();
  if (now - lastAliveTick_.load() <= watchdogSilence) return;
  const int hour = hourSource_();
  if (hour < watchdogFirstHour || hour > watchdogLastHour) return;
  // Measured on the monotonic clock, so a change of the wall clock cannot fake it.
  const std::uint64_t wholeHours = (now - startTick_.load()) / 3'600'000;
  // Whole hours are compared, so at least 11 are needed: after 10 h 59 min the division gives 10
  // and nothing happens.
  if (wholeHours <= watchdogMinimumHours) return;
  debugLog("CVandrelThread %s watchdog: no sign of life for %lu ms, restarting the application", name_,
           static_cast<unsigned long>(now - lastAliveTick_.load()));
  // Nothing here renews lastAliveTick_. Without a signOfLife, the next call restarts the
  // application again.
  restartApp();
}

void CVandrelThread::restartApp() {
  debugLog("CVandrelThread %s restartApp called on a worker that drives no application", name_);
  // Stops debug builds only; with NDEBUG the call just leaves its log line.
  assert(false && "restartApp of a worker that drives no application");
}
