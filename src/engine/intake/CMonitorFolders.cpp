#include "engine/intake/CMonitorFolders.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "model/files/HeldQueueWakes.h"
#include "engine/WorkerRegistry.h"
#include "model/scan/FolderWatcher.h"
#include "engine/intake/Intake.h"
#include "engine/EngineServices.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/ModelServices.h"
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace {

// Every directory of the tree gets a watch (inotify watches one directory).
void watchTree(intake::FolderWatcher& watcher, const subFolderType& sub) {
  watcher.watch(sub.pathText());
  std::lock_guard guard(sub.lock());
  for (const auto& child : sub.children) watchTree(watcher, *child);
}

// How soon a folder is listed again when a file was due but changed again:
// a file written to for a long time must not make the loop rescan without pause.
constexpr std::uint64_t changedAgainPauseMs = 250;

}  // namespace

CMonitorFolders::CMonitorFolders(std::shared_ptr<intake::IntakeServices> intake,
                                 std::shared_ptr<const RunState> runState)
    : CVandrelThread(QStringLiteral("CMonitorFolders"), longStopTimeout),
      intake_(std::move(intake)),
      runState_(std::move(runState)) {}

CMonitorFolders::~CMonitorFolders() = default;

std::vector<FolderNode*> CMonitorFolders::localFolders(FlowModel& model) {
  std::lock_guard guard(model.foldersLock);
  std::vector<FolderNode*> list;
  for (const auto& folder : model.folders()) {
    // Mirror folders without templates (synchronised folders) are scanned too:
    // their scans carry out the renames, creations and deletions of mirroring.
    const bool scanned = folder->isSourceFolder() || (folder->settings.mirror != mirrorOff && folder->inUse != 0);
    if (scanned && !folder->isFtp() && !folder->settings.remote && !folder->isFlowStopped()) {
      list.push_back(folder.get());
    }
  }
  return list;
}

std::shared_ptr<CMonitorFolders> CMonitorFolders::registerIn(WorkerRegistry& registry,
                                                             std::shared_ptr<EngineServices> services) {
  auto worker = std::make_shared<CMonitorFolders>(services->intake, services->flowModel.sharedRunState());
  worker->setFolderSource([services] { return localFolders(services->flowModel); });
  registry.add(WorkerSlot::monitorFolders, worker);
  return worker;
}

void CMonitorFolders::setFolderSource(FolderSource source) { folderSource_ = std::move(source); }

void CMonitorFolders::suspend() {
  CVandrelThread::suspend();
  fontLanes_.waitIdle();
}

void CMonitorFolders::go() {
  debugLog("setupFolderMonitoring starting, poll local %s", "true");
  const std::vector<FolderNode*> folders = folderSource_ ? folderSource_() : std::vector<FolderNode*>{};

  // The folders the lanes' jobs work on may go once the monitor has ended;
  // an extraction under way is cut short so that the stop ends in time.
  struct WaitForLanes {
    intake::FontExtractionLanes& lanes;
    ~WaitForLanes() { lanes.stopAndWait(); }
  } waitForLanes{fontLanes_};

  std::weak_ptr<CVandrelThread> self = weak_from_this();
  auto wakeMe = [self] {
    if (auto worker = self.lock()) worker->wake();
  };
  intake::FolderWatcher watcher(wakeMe);
  FolderNode::setLocalPollWake(wakeMe);
  struct ClearWake {
    ~ClearWake() { FolderNode::setLocalPollWake({}); }
  } clearWake;

  ScanHooks hooks;
  hooks.running = [runState = runState_] { return runState->processingRunning.load(); };
  hooks.discAccessMs = discAccessTime.load();
  hooks.folderLogging = folderLogging.load();
  // Writers get the scan's wait before the first intake of a pass to finish.
  // It is paid only when a file of the pass may still be written to: a file
  // that the read lease shows closed by every writer is taken at once.
  std::uint32_t writerWaitMs = 0;
  hooks.sleep = [&writerWaitMs](std::uint32_t ms) { writerWaitMs = ms; };
  intake::IntakeServices& intake = *intake_;
  // The lease that intake takes for the move tells (one open per file).
  auto waitForWriters = [&writerWaitMs] {
    if (writerWaitMs == 0) return false;
    writeHeldTrace();
    giveHeldQueueWakes();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::exchange(writerWaitMs, 0)));
    return true;
  };
  hooks.offer = [this, &intake, &waitForWriters](FoundFile& entry, subFolderType& where) {
    try {
      intake::processfile(intake, entry, *owningFolder(where), &where, nullptr, waitForWriters, &fontLanes_);
    } catch (const CWException& e) {
      writelog("Could not take in %s%s: %s", where.pathText(), entry.name, e.message());
    }
  };

  // A file waiting out `checkchange` is listed again when it becomes due,
  // not at the next periodic pass.
  std::uint64_t nextDue = 0;
  hooks.dueAt = [&nextDue](std::uint64_t tick) { nextDue = nextDue == 0 ? tick : std::min(nextDue, tick); };

  while (runState_->processingRunning.load()) {
    const std::uint64_t started = platform::tickCount();
    nextDue = 0;
    // Notices until here are answered by this round's listing.
    watcher.roundStarted();
    for (FolderNode* folder : folders) {
      if (!runState_->processingRunning.load()) break;
      hooks.tempHasRoom = [folder, &intake] { return folder->hasTempRoom(intake.tempFolder.bytesInWork.load()); };
      {
        // A file's intake lines go out in one write before its rename; the
        // worker is woken once for a handful of files taken in.
        const TraceBatch batch;
        const HeldQueueWakes wakes;
        folder->process(hooks);
      }
      watchTree(watcher, folder->rootSubFolder);
    }
    ++rounds_;
    const std::uint64_t elapsed = platform::tickCount() - started;
    const std::uint32_t interval = remotePollInterval.load();
    std::uint32_t wait = 0;
    if (elapsed < interval) {
      wait = std::uint32_t(interval - elapsed);
      for (FolderNode* folder : folders) folder->nextPollTick = started + interval;
    } else {
      debugLog("local poll interval exceeded poll took %lu", elapsed);
    }
    if (nextDue != 0) {
      const std::uint64_t now = platform::tickCount();
      const std::uint64_t untilDue = nextDue > now ? nextDue - now : changedAgainPauseMs;
      wait = std::uint32_t(std::min<std::uint64_t>(wait, untilDue));
    }
    // A pause that was asked for during the round begins at the wait below.
    if (isSuspended()) fontLanes_.waitIdle();
    if (waitStopOrWork(wait) == 0) {
      debugLog("setupFolderMonitoring monitorstop");
      break;
    }
  }
}
