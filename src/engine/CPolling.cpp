#include "engine/CPolling.h"

#include "app/Logs.h"
#include "engine/download/DownloadProgress.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"
#include "platform/Paths.h"

#include <QDir>

#include <algorithm>

#include <unistd.h>

namespace {

// Order in which a stop sets the stop events: the workers that feed others
// first, so that nothing new is handed on while the rest stop.
// The socket link stops between the two halves.
constexpr std::initializer_list<WorkerSlot> setStopOrderBeforeLink = {
    WorkerSlot::convert,        WorkerSlot::upload,          WorkerSlot::download,   WorkerSlot::monitorFolders,
    WorkerSlot::performAction,  WorkerSlot::calcHash,        WorkerSlot::monitorTargetFolders,
    WorkerSlot::fetchEmail,     WorkerSlot::sendEmail,       WorkerSlot::backupWaitFiles, WorkerSlot::socketLink};
constexpr std::initializer_list<WorkerSlot> setStopOrderAfterLink = {WorkerSlot::inDesign, WorkerSlot::photoShop,
                                                                     WorkerSlot::pitstop};

constexpr std::initializer_list<WorkerSlot> waitOrder = {
    WorkerSlot::performAction,  WorkerSlot::convert,   WorkerSlot::monitorFolders, WorkerSlot::calcHash,
    WorkerSlot::monitorTargetFolders, WorkerSlot::fetchEmail, WorkerSlot::sendEmail, WorkerSlot::backupWaitFiles,
    WorkerSlot::download,       WorkerSlot::upload,    WorkerSlot::inDesign,       WorkerSlot::photoShop,
    WorkerSlot::pitstop,        WorkerSlot::socketLink};

// Workers paused while a configuration from Quorvane is applied.
constexpr std::initializer_list<WorkerSlot> suspendedSlots = {WorkerSlot::monitorFolders, WorkerSlot::convert,
                                                              WorkerSlot::calcHash, WorkerSlot::download,
                                                              WorkerSlot::upload};

unsigned long callingThreadId() { return static_cast<unsigned long>(::gettid()); }

}  // namespace

CPolling::CPolling(SchedulerSettings settings, SchedulerHooks hooks, std::shared_ptr<RunState> runState)
    : CVandrelThread(QStringLiteral("CPolling"), longStopTimeout),
      runState_(std::move(runState)),
      hooks_(std::move(hooks)),
      settings_(settings) {
  setRunState(runState_);
}

void CPolling::setQuorvane(std::shared_ptr<QuorvanePass> quorvane) {
  std::lock_guard guard(settingsMutex_);
  quorvane_ = std::move(quorvane);
}

std::shared_ptr<QuorvanePass> CPolling::quorvane() const {
  std::lock_guard guard(settingsMutex_);
  return quorvane_;
}

void CPolling::setSettings(const SchedulerSettings& settings) {
  std::lock_guard guard(settingsMutex_);
  settings_ = settings;
}

SchedulerSettings CPolling::settings() const {
  std::lock_guard guard(settingsMutex_);
  return settings_;
}

// The scheduler waits for its workers before it ends, so a waiting stop must
// grant it its own time-out on top of the longest of theirs.
std::uint32_t CPolling::stopAllowance() const {
  std::uint32_t longest = 0;
  for (const auto& entry : workers_.inStartOrder()) longest = std::max(longest, entry.worker->stopTimeout());
  return stopTimeout() + longest;
}

bool CPolling::connect() {
  if (isRunning()) return true;
  if (isAbandoned()) {
    writelog("Processing cannot start yet: the previous scheduler thread has not ended");
    return false;
  }
  if (hooks_.prepareProcessing) hooks_.prepareProcessing();
  runState_->processingAllowed = true;
  runState_->processingStartTick = platform::tickCount();
  runState_->processingRunning = true;
  start();
  return true;
}

bool CPolling::stop(bool wait) {
  runState_->processingRunning = false;
  stopThreads(true, false);
  const bool stopped = CVandrelThread::stop(wait);
  if (wait) cleanup();
  return stopped;
}

void CPolling::stopThreads(bool setStop, bool wait) {
  if (!isRunning()) return;
  debugLog("Stop Threads");
  if (setStop) {
    debugLog("Stop Threads setstop");
    for (const auto& worker : workers_.workers(setStopOrderBeforeLink)) worker->stop(false);
    if (hooks_.stopSocketLink) hooks_.stopSocketLink();
    for (const auto& worker : workers_.workers(setStopOrderAfterLink)) worker->stop(false);
    debugLog("Stop Threads setstop finish");
  }
  if (wait) {
    debugLog("Stop Threads wait");
    // Each was asked at setstop time, so each gets its full time-out from
    // then; one that misses it is abandoned and the stop goes on.
    for (const auto& worker : workers_.workers(waitOrder)) worker->checkStopped();
    if (hooks_.returnUploadingFiles) hooks_.returnUploadingFiles();
    debugLog("Stop Threads wait finish");
  }
}

void CPolling::setupPolling() {
  debugLog("setuppolling init");
  if (hooks_.setupPolling) hooks_.setupPolling(*this);
}

void CPolling::freeTransferThreads() {
  workers_.clear(WorkerSlot::upload);
  workers_.clear(WorkerSlot::download);
}

void CPolling::cleanup() {
  debugLog("setuppolling stopped");
  freeTransferThreads();
  if (hooks_.cleanup) hooks_.cleanup();
}

void CPolling::go() {
  restartEvent_.reset();
  setupPolling();
  debugLog("setuppolling entering loop");
  lastSettingsSaveTick_ = platform::tickCount();
  passMade_ = false;
  const platform::GuiChannelRef gui = platform::guiChannel();
  for (;;) {
    const int woken = waitEvents({&stopEvent(), &restartEvent_}, settings().wakeInterval);
    if (woken == 0) {
      debugLog("stop polling");
      break;
    }
    if (woken == 1) {
      debugLog("restart polling");
      stopThreads(true, true);
      if (gui.hasWindow()) {
        gui.send(platform::GuiMessage::freeTransferWorkers, nullptr);
      } else {
        freeTransferThreads();
      }
      setupPolling();
      gui.post(platform::GuiMessage::redrawDiagram, nullptr);
    }
    handleWake();
  }
  if (gui.hasWindow()) countdown_ = -1;
  // Set the stop events again: a pass may have started a worker after stop
  // set them the first time.
  stopThreads(true, true);
  if (auto client = quorvane()) client->closeConnection();
  gui.post(platform::GuiMessage::stopFinished, nullptr);
  cleanup();
}

void CPolling::handleWake() {
  const std::uint64_t nowTick = platform::tickCount();
  const SchedulerSettings current = settings();
  const std::uint64_t elapsed = nowTick - lastPassTick_;
  activateTimedFiles(nowTick);
  if (passMade_ && elapsed < current.pollInterval) {
    if (platform::guiChannel().hasWindow()) {
      countdown_ = static_cast<int>((current.pollInterval - elapsed) / 1000);
    }
    if (auto client = quorvane()) client->sendSMS();
  } else {
    makePass(nowTick);
  }
  saveSettingsWhenDue(nowTick);
  ++wakes_;
}

void CPolling::lowerNextActivateTick(std::uint64_t tick) {
  std::uint64_t current = nextActivateTick_.load();
  while (tick < current && !nextActivateTick_.compare_exchange_weak(current, tick)) {
  }
}

// On every wake, passes included: with a short poll interval every wake is a
// pass, and timed files must still come back.
void CPolling::activateTimedFiles(std::uint64_t nowTick) {
  if (!hooks_.activateTimedFiles || nowTick <= nextActivateTick_.load()) return;
  // Cleared first, so that a timer set during the walk is not lost.
  nextActivateTick_ = noTimedFiles;
  std::uint64_t next = noTimedFiles;
  next = hooks_.activateTimedFiles(nowTick);
  lowerNextActivateTick(next);
  debugLog("CPolling::go() nextActivateTick %llu", static_cast<unsigned long long>(nextActivateTick_.load()));
}

void CPolling::makePass(std::uint64_t nowTick) {
  if (hooks_.recountBytesInWork) hooks_.recountBytesInWork();
  if (platform::guiChannel().hasWindow()) countdown_ = 0;
  quorvaneSteps();
  const int before = passCounter_.fetch_add(1);
  if (before > passesBetweenCleanups) {
    cleanupFiles();
    passCounter_ = 0;
  }
  const auto client = quorvane();
  const bool loginRefused = client && client->loginRefused();
  if (runState_->processingRunning.load() && !loginRefused &&
      (!hooks_.configurationReady || hooks_.configurationReady())) {
    startWorkers();
    if (hooks_.startSocketLink) hooks_.startSocketLink();
    if (hooks_.processWatchdog) hooks_.processWatchdog();
    if (hooks_.dialogMonitor) hooks_.dialogMonitor();
  }
  if (hooks_.cleanFailFolders) hooks_.cleanFailFolders();
  lastPassTick_ = nowTick;
  passMade_ = true;
  ++passesMade_;
  if (hooks_.statisticsDayChange) hooks_.statisticsDayChange();
}

void CPolling::quorvaneSteps() {
  const auto client = quorvane();
  if (!client) return;
  client->getUpdate(QString());
  bool postFailed = false;
  if (client->hasQueuedPackages()) {
    std::lock_guard request(client->requestLock());
    postFailed = !client->postQueuedPackages();
  }
  if (!postFailed && client->uploadStateOk()) client->processMessages();
  client->checkUploadConfirmations();
  if (settings().superdebug) {
    const QDir incoming(platform::joinPath(platform::programFolder(), QStringLiteral("Incoming_Packages")));
    const QStringList dropped = incoming.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString& name : dropped) client->getUpdate(incoming.filePath(name));
  }
}

void CPolling::cleanupFiles() {
  debugLog("CPolling cleanupFiles");
  if (auto client = quorvane()) client->cleanupPackages();
  Logs::instance().trim();
}

void CPolling::startWorkers() {
  for (const auto& entry : workers_.inStartOrder()) {
    // An abandoned worker is left alone until its old thread ends.
    if (entry.worker->isRunning() || entry.worker->isAbandoned()) continue;
    if (entry.wanted && !entry.wanted()) continue;
    entry.worker->start();
  }
}

void CPolling::saveSettingsWhenDue(std::uint64_t nowTick) {
  if (nowTick - lastSettingsSaveTick_.load() <= settings().settingsSaveInterval) return;
  lastSettingsSaveTick_ = nowTick;
  const platform::GuiChannelRef gui = platform::guiChannel();
  if (gui.hasWindow()) {
    gui.send(platform::GuiMessage::saveSettings, nullptr);
  } else if (hooks_.saveSettings) {
    hooks_.saveSettings();
  }
}

void CPolling::suspendAll() {
  const auto suspended = workers_.workers(suspendedSlots);
  debugLog("CPolling::suspendAll(%i) called from %lu uploadFile %x numRemoteThreads %lu", 1, callingThreadId(),
           static_cast<unsigned long>(workers_.workers(WorkerSlot::upload).size()),
           static_cast<unsigned long>(workers_.workers(WorkerSlot::download).size()));
  runState_->processingAllowed = false;
  debugLog("CPolling::suspendAll 1");
  // The action worker finishes its current file and ends.
  for (const auto& worker : workers_.workers(WorkerSlot::performAction)) worker->stop(true);
  debugLog("CPolling::suspendAll 2");
  for (const auto& worker : suspended) worker->suspend();
  // Workers pause at their next gate, never inside a lock, so waiting here
  // holds nothing they could need.
  for (const auto& worker : suspended) {
    if (!worker->waitUntilPaused(worker->stopTimeout())) {
      debugLog("CPolling::suspendAll %s did not pause within %lu ms", worker->name(),
               static_cast<unsigned long>(worker->stopTimeout()));
    }
  }
  debugLog("CPolling::suspendAll 3");
  if (const auto client = quorvane()) {
    // Lets a request to Quorvane that is under way finish first.
    std::lock_guard request(client->requestLock());
    runState_->processingAllowed = runState_->processingRunning.load();
  } else {
    runState_->processingAllowed = runState_->processingRunning.load();
  }
  debugLog("CPolling::suspendAll 4");
  debugLog("CPolling::suspendAll(%i) finished", 1);
}

void CPolling::resumeAll() {
  debugLog("CPolling::resumeAll(%i)", 1);
  for (const auto& worker : workers_.workers(WorkerSlot::download)) {
    // The flows and projects may have changed meanwhile: the files being downloaded are checked again.
    if (const auto group = std::dynamic_pointer_cast<downloadProgress>(worker)) group->recheckFiles();
    worker->wake();
  }
  // A project list taken in at start-up must not start the action worker
  // before processing does.
  if (runState_->processingRunning.load()) {
    for (const auto& worker : workers_.workers(WorkerSlot::performAction)) worker->start();
  }
  for (const auto& worker : workers_.workers(suspendedSlots)) worker->resume();
}
