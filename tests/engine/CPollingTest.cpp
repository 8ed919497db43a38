/*
 * Checks the scheduler's timing, worker starts, stopping and the order of its Quorvane steps. Some
 * tests call connect() and let a live polling thread run, waiting with eventually() for what it
 * does and ending with stop(true). The others call handleWake() themselves on a manual clock, so
 * each wake happens at an exactly known tick. Recorders collect what hooks, workers and the fake
 * Quorvane pass are asked to do, and the tests compare these lists and the pass counts with the
 * expected ones. A manual clock is put in place before the CPolling that is to run on it.
 */
#include "engine/CPolling.h"

#include "EngineTestWorkers.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace enginetest;

namespace {

// 2^32, the first tick that no longer fits in 32 bits. A tick cut to 32 bits would start again at
// 0 here.
constexpr std::uint64_t wrap32 = 0x100000000ull;

// Records the Quorvane steps of the passes.
class FakeQuorvane : public QuorvanePass {
 public:
  // Keeps a reference, so the Recorder must outlive the fake; the tests declare it first.
  explicit FakeQuorvane(Recorder& calls) : calls_(calls) {}
  bool queued = false;
  bool postSucceeds = true;
  bool uploadState = true;
  // Atomic because a test changes it while the polling thread is running. The plain flags above
  // are set before the first wake and then only read.
  std::atomic<bool> refused{false};
  // Counted and not recorded, so a clean-up does not show up in the call lists that the order
  // tests compare.
  std::atomic<int> cleanups{0};

  void getUpdate(const QString& localFile) override {
    // A call with a file is recorded together with its path, which lets a test tell the normal
    // update from the reading of a local package.
    calls_.add(localFile.isEmpty() ? QStringLiteral("getUpdate") : QStringLiteral("getUpdate ") + localFile);
  }
  bool hasQueuedPackages() override { return queued; }
  bool postQueuedPackages() override {
    calls_.add(QStringLiteral("post"));
    return postSucceeds;
  }
  bool uploadStateOk() override { return uploadState; }
  bool loginRefused() override { return refused; }
  void processMessages() override { calls_.add(QStringLiteral("processMessages")); }
  void checkUploadConfirmations() override { calls_.add(QStringLiteral("checkUploadConfirmations")); }
  void sendSMS() override { calls_.add(QStringLiteral("sendSMS")); }
  void cleanupPackages() override { ++cleanups; }
  void closeConnection() override { calls_.add(QStringLiteral("closeConnection")); }
  std::recursive_mutex& requestLock() override { return requestLock_; }

 private:
  Recorder& calls_;
  std::recursive_mutex requestLock_;
};

class CPollingTest : public ::testing::Test {
 protected:
  // Both are set for the whole process, so they would reach into the next test. The abandon
  // handler also captures local variables by reference and must not be called once its test is
  // over. TearDown runs even when an ASSERT has ended the test early.
  void TearDown() override {
    CVandrelThread::setAbandonHandler(nullptr);
    platform::setGuiChannel(nullptr);
  }
  // A pass every 40 ms and a wake every 2 ms: about 20 wakes for one pass, so a test can tell
  // waking from passing without waiting long.
  static SchedulerSettings quick() {
    SchedulerSettings settings;
    settings.pollInterval = 40;
    settings.wakeInterval = 2;
    return settings;
  }
  LoggedTest logged;
};

// One full run of the scheduler: starting, three passes, stopping. The clock moves only when the
// test advances it, while the polling thread goes on waking in real time.
TEST_F(CPollingTest, HeadlessRunMakesAPassEveryPollIntervalStartsWorkersInOrderAndStops) {
  platform::ManualClock clock(1'000'000);
  platform::ScopedClock scope(clock);
  Recorder starts;
  int uploadsReturned = 0;
  SchedulerHooks hooks;
  hooks.processWatchdog = [&] { starts.add(QStringLiteral("process watchdog")); };
  hooks.dialogMonitor = [&] { starts.add(QStringLiteral("dialog monitor")); };
  hooks.returnUploadingFiles = [&] { ++uploadsReturned; };
  auto polling = std::make_shared<CPolling>(quick(), hooks);

  // Registered out of order on purpose; each slot keeps its own order.
  const std::pair<WorkerSlot, const char*> registrations[] = {
      {WorkerSlot::pitstop, "CPitstop"},
      {WorkerSlot::monitorFolders, "CMonitorFolders"},
      {WorkerSlot::upload, " upload 0"},
      {WorkerSlot::fetchEmail, "CFetchEmail 1"},
      {WorkerSlot::performAction, "CPerformAction"},
      {WorkerSlot::fetchEmail, "CFetchEmail 2"},
      {WorkerSlot::upload, " upload 1"},
      {WorkerSlot::calcHash, "CCalcHashThread"},
      {WorkerSlot::socketLink, "socket link"},
      {WorkerSlot::convert, "CConvert"},
      {WorkerSlot::download, " download main 0 "},
      {WorkerSlot::sendEmail, "CSendEmail"},
      {WorkerSlot::monitorTargetFolders, "CMonitorTargetFolders"},
      {WorkerSlot::inDesign, "CIndesign"},
      {WorkerSlot::photoShop, "CPhotoShop"},
  };
  // The test keeps its own pointers, because the upload workers are dropped from the pool on stop
  // and must still be asked afterwards whether they run.
  std::vector<std::shared_ptr<LoopWorker>> all;
  for (const auto& [slot, name] : registrations) {
    all.push_back(std::make_shared<LoopWorker>(QString::fromUtf8(name), 2000, &starts));
    polling->workers().add(slot, all.back());
  }
  // A worker whose condition is off (backupwaitfiles) is never started.
  auto backup = std::make_shared<LoopWorker>(QStringLiteral("CBackupWaitFiles"), 2000, &starts);
  // The worker has the same recorder as the others, so a start against its condition would also
  // show as an extra name in the list.
  polling->workers().add(WorkerSlot::backupWaitFiles, backup, [] { return false; });

  ASSERT_TRUE(polling->connect());
  EXPECT_TRUE(polling->connect());  // running already
  ASSERT_TRUE(eventually([&] { return polling->passesMade() == 1; }));
  // The slots decide the order and not the registration: the monitor comes first although the
  // pitstop worker was added before it. Within a slot the order of adding counts, as with the two
  // mail workers. The two hooks follow after all the workers.
  const QStringList expected = {
      "CMonitorFolders", "CPerformAction", "CCalcHashThread",  "CConvert",   "CMonitorTargetFolders",
      "CFetchEmail 1",   "CFetchEmail 2",  "CSendEmail",       " upload 0",  " upload 1",
      " download main 0 ", "CIndesign",    "CPhotoShop",       "CPitstop",   "socket link",
      "process watchdog", "dialog monitor"};
  EXPECT_EQ(starts.items(), expected);
  for (const auto& worker : all) EXPECT_TRUE(worker->isRunning()) << worker->name().toStdString();
  EXPECT_FALSE(backup->isRunning());

  // Wakes in between make no pass until the poll interval is over.
  clock.advance(39);
  // Read after the clock was advanced, so the three further wakes come after the move to 39 ms.
  // Without that wait the check could pass simply because no wake had happened yet.
  const auto wakes = polling->wakeCount();
  ASSERT_TRUE(eventually([&] { return polling->wakeCount() >= wakes + 3; }));
  EXPECT_EQ(polling->passesMade(), 1u);
  // 39 + 1 = 40 ms, exactly the interval, is already enough for the second pass.
  clock.advance(1);
  ASSERT_TRUE(eventually([&] { return polling->passesMade() == 2; }));
  clock.advance(40);
  ASSERT_TRUE(eventually([&] { return polling->passesMade() == 3; }));
  // Running workers are not started twice.
  EXPECT_EQ(starts.items().size(), expected.size() + 4);  // + the two checks of passes 2 and 3

  EXPECT_TRUE(polling->stop(true));
  EXPECT_FALSE(polling->isRunning());
  for (const auto& worker : all) EXPECT_FALSE(worker->isRunning()) << worker->name().toStdString();
  EXPECT_FALSE(polling->runState().processingRunning.load());
  EXPECT_GE(uploadsReturned, 1);
  // The transfer workers belong to one run.
  EXPECT_TRUE(polling->workers().workers(WorkerSlot::upload).empty());
  // An orderly stop leaves one "stop polling" line and at least one wait line, and none about
  // abandoning, since each worker ended in time.
  const QStringList trace = traceLines();
  EXPECT_EQ(countContaining(trace, QStringLiteral("stop polling")), 1);
  EXPECT_GE(countContaining(trace, QStringLiteral("Stop Threads wait finish")), 1);
  EXPECT_EQ(countContaining(trace, QStringLiteral("Abandoning")), 0);
}

// A worker that does not end must not hold up the stop or the next run. It is given up and left
// out while its thread lives, and it is started again once that thread has ended.
TEST_F(CPollingTest, AHungWorkerIsAbandonedAndProcessingGoesOn) {
  Recorder starts;
  std::vector<QString> abandoned;
  // Guards the list, as the handler may be called from another thread than the one that compares
  // it.
  std::mutex abandonedMutex;
  CVandrelThread::setAbandonHandler([&](CVandrelThread& worker) {
    std::lock_guard guard(abandonedMutex);
    abandoned.push_back(worker.name());
  });
  auto polling = std::make_shared<CPolling>(quick());
  auto hung = std::make_shared<HungWorker>(QStringLiteral("CPerformAction"), 30);
  auto monitor = std::make_shared<LoopWorker>(QStringLiteral("CMonitorFolders"), 2000, &starts);
  polling->workers().add(WorkerSlot::performAction, hung);
  polling->workers().add(WorkerSlot::monitorFolders, monitor);

  ASSERT_TRUE(polling->connect());
  // Waits until the worker is really inside its run, so that stop() meets a hung thread and not
  // one that has yet to start.
  ASSERT_TRUE(hung->started.wait(5000));
  ASSERT_TRUE(eventually([&] { return monitor->isRunning(); }));

  // Giving up a worker still counts as a successful stop.
  EXPECT_TRUE(polling->stop(true));
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_TRUE(hung->isAbandoned());
  {
    std::lock_guard guard(abandonedMutex);
    EXPECT_EQ(abandoned, std::vector<QString>{QStringLiteral("CPerformAction")});
  }
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("Abandoning thread CPerformAction id")), 1);

  // Processing starts again; the hung worker is left alone while its thread lives.
  ASSERT_TRUE(polling->connect());
  // Counted from the new start. Two more passes mean that at least one whole pass has met the hung
  // worker before its run count is checked.
  const auto passes = polling->passesMade();
  ASSERT_TRUE(eventually([&] { return polling->passesMade() >= passes + 2; }));
  EXPECT_TRUE(monitor->isRunning());
  // The monitor has run twice, once for each connect(), while the hung worker is still in its
  // first run.
  EXPECT_EQ(monitor->runs.load(), 2);
  EXPECT_EQ(hung->runs.load(), 1);

  // Once it ended by itself, a pass starts it again.
  hung->release->set();
  ASSERT_TRUE(eventually([&] { return hung->runs.load() == 2; }));
  EXPECT_TRUE(polling->stop(true));
  EXPECT_FALSE(hung->isRunning());
}

TEST_F(CPollingTest, TheProcessExitsCleanlyWithAnAbandonedWorker) {
  // In this style the child process runs the test program anew instead of going on from a plain
  // fork, which suits a test that deals with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child. It exits with 0 only if stop() succeeded and the worker was
  // abandoned, otherwise with 1. std::exit does not destroy the local variables, so the process
  // ends while the hung thread still exists; a crash or another code on the way out fails the
  // test.
  EXPECT_EXIT(
      {
        auto polling = std::make_shared<CPolling>(quick());
        auto hung = std::make_shared<HungWorker>(QStringLiteral("CConvert"), 20);
        polling->workers().add(WorkerSlot::convert, hung);
        polling->connect();
        hung->started.wait(5000);
        const bool stopped = polling->stop(true);
        std::exit(stopped && hung->isAbandoned() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Puts the poll, timed file and save intervals across 2^32 in one run, with each wake made by hand
// at a chosen tick.
TEST_F(CPollingTest, TimersPassesAndSavesKeepFiringAcrossThe32BitTickBoundary) {
  platform::ManualClock clock(wrap32 - 50);
  platform::ScopedClock scope(clock);
  std::vector<std::uint64_t> activations;
  std::vector<std::uint64_t> saves;
  std::uint64_t nextTimer = wrap32 + 100;
  SchedulerHooks hooks;
  // Returns the tick of the next activation. The first call, at 2^32 + 31, names 2^32 + 100; the
  // second, at 2^32 + 101, is past that and reports that no timed files are left.
  hooks.activateTimedFiles = [&](std::uint64_t now) {
    activations.push_back(now);
    return now < nextTimer ? nextTimer : CPolling::noTimedFiles;
  };
  hooks.saveSettings = [&] { saves.push_back(platform::tickCount()); };
  SchedulerSettings settings = quick();
  settings.settingsSaveInterval = 100;
  CPolling polling(settings, hooks);
  // Starts the save interval at 2^32 - 50. With 100 ms to go it is reached at 2^32 + 50, but a
  // save needs more than that and comes at + 51.
  polling.noteSettingsSaved();

  polling.handleWake();  // first wake: a pass
  EXPECT_EQ(polling.passesMade(), 1u);
  polling.lowerNextActivateTick(wrap32 + 30);

  // The counts are totals since the start of the test, not what the single step adds.
  struct Step {
    std::uint64_t at;
    std::uint64_t passes;
    std::size_t activations;
    std::size_t saves;
  };
  // A pass is due 40 ms after the last one. At + 101 the last pass (+ 30) is 71 ms ago, but the
  // save (+ 51) only 50 ms, so there is a pass and no save. At + 500 the save is 449 ms old and is
  // made again.
  const Step steps[] = {
      {wrap32 - 20, 1, 0, 0},   // 30 ms after the pass; the timer is 2^32 + 30, not 30
      {wrap32 - 10, 2, 0, 0},   // 40 ms: pass
      {wrap32 + 20, 2, 0, 0},   // 30 ms after the last pass, across 2^32
      {wrap32 + 30, 3, 0, 0},   // pass; the timer is due only after its tick
      {wrap32 + 31, 3, 1, 0},   // timer fires; the next one is at 2^32 + 100
      {wrap32 + 50, 3, 1, 0},   // 100 ms since the save: not more
      {wrap32 + 51, 3, 1, 1},   // settings saved (headless: directly)
      {wrap32 + 101, 4, 2, 1},  // pass and timer; no timers left
      {wrap32 + 500, 5, 2, 2},
  };
  for (const Step& step : steps) {
    // The difference is unsigned, so for the ticks before 2^32 it wraps round; the cast turns it
    // back into a small negative number such as -20.
    SCOPED_TRACE(testing::Message() << "at 2^32 + " << static_cast<std::int64_t>(step.at - wrap32));
    clock.set(step.at);
    polling.handleWake();
    EXPECT_EQ(polling.passesMade(), step.passes);
    EXPECT_EQ(activations.size(), step.activations);
    EXPECT_EQ(saves.size(), step.saves);
  }
  EXPECT_EQ(polling.nextActivateTick(), CPolling::noTimedFiles);
}

// With a GUI channel set, the save hook must not be called from the scheduler; a saveSettings
// message goes to the window instead.
TEST_F(CPollingTest, WithAWindowTheSettingsSaveIsAskedOfTheWindow) {
  auto gui = std::make_unique<testsupport::RecordingGuiChannel>();
  // The channel is moved away on the next line, so the plain pointer is kept for reading the
  // messages. It can be used until TearDown replaces the channel.
  auto* recorder = gui.get();
  platform::setGuiChannel(std::move(gui));
  platform::ManualClock clock(5000);
  platform::ScopedClock scope(clock);
  int saves = 0;
  SchedulerHooks hooks;
  hooks.saveSettings = [&] { ++saves; };
  SchedulerSettings settings = quick();
  settings.settingsSaveInterval = 300'000;
  CPolling polling(settings, hooks);
  polling.noteSettingsSaved();
  polling.handleWake();
  EXPECT_EQ(polling.countdown(), 0);
  // One millisecond more than the interval, because reaching it exactly is not enough for a save.
  clock.advance(300'001);
  polling.handleWake();
  EXPECT_EQ(saves, 0);
  const auto messages = recorder->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, platform::GuiMessage::saveSettings);
  EXPECT_TRUE(messages[0].sent);
}

// Counts the passes at which the number of clean-ups changes.
TEST_F(CPollingTest, LogCleanUpRunsOnThe12thPassThenEvery102nd) {
  platform::ManualClock clock(0);
  platform::ScopedClock scope(clock);
  Recorder calls;
  auto quorvane = std::make_shared<FakeQuorvane>(calls);
  CPolling polling(quick());
  polling.setQuorvane(quorvane);
  std::vector<int> cleanupPasses;
  // Each round advances the clock by one full interval, so every wake is a pass and the loop
  // counter is the pass number. The expected passes are 12, 12 + 102 = 114 and 114 + 102 = 216;
  // the next would be 318, beyond the 220 rounds.
  for (int pass = 1; pass <= 220; ++pass) {
    const int before = quorvane->cleanups.load();
    polling.handleWake();
    if (quorvane->cleanups.load() != before) cleanupPasses.push_back(pass);
    clock.advance(40);
  }
  EXPECT_EQ(cleanupPasses, (std::vector<int>{12, 114, 216}));
}

// Compares the complete call list of one pass for each outcome of the upload, and then that of a
// wake between two passes.
TEST_F(CPollingTest, APassRunsTheQuorvaneStepsInOrder) {
  platform::ManualClock clock(0);
  platform::ScopedClock scope(clock);
  testsupport::writeFile(logged.folder.file(QStringLiteral("Incoming_Packages/b.xml")), "<b/>");
  testsupport::writeFile(logged.folder.file(QStringLiteral("Incoming_Packages/a.XML")), "<a/>");
  testsupport::writeFile(logged.folder.file(QStringLiteral("Incoming_Packages/c.txt")), "c");

  struct Case {
    const char* name;
    bool queued, postSucceeds, uploadState, superdebug;
    QStringList expected;
  };
  const QString incoming = platform::joinPath(logged.folder.path(), QStringLiteral("Incoming_Packages"));
  // A failed post or a bad upload state leaves out processMessages, but the confirmations are
  // still checked. The package files lie there in each case, yet only superdebug reads them: after
  // the normal steps, sorted by name, with .XML and .xml alike, and without c.txt.
  const Case cases[] = {
      {"nothing queued", false, true, true, false, {"getUpdate", "processMessages", "checkUploadConfirmations"}},
      {"posted", true, true, true, false, {"getUpdate", "post", "processMessages", "checkUploadConfirmations"}},
      {"post failed", true, false, true, false, {"getUpdate", "post", "checkUploadConfirmations"}},
      {"upload failed", false, true, false, false, {"getUpdate", "checkUploadConfirmations"}},
      {"superdebug",
       false,
       true,
       true,
       true,
       {"getUpdate", "processMessages", "checkUploadConfirmations", "getUpdate " + incoming + "/a.XML",
        "getUpdate " + incoming + "/b.xml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder calls;
    auto quorvane = std::make_shared<FakeQuorvane>(calls);
    quorvane->queued = c.queued;
    quorvane->postSucceeds = c.postSucceeds;
    quorvane->uploadState = c.uploadState;
    SchedulerSettings settings = quick();
    settings.superdebug = c.superdebug;
    // A new scheduler for each case, so its first wake is a pass whatever the clock shows by then.
    CPolling polling(settings);
    polling.setQuorvane(quorvane);
    polling.handleWake();
    EXPECT_EQ(calls.items(), c.expected);
    // Between passes only the queued SMS are sent.
    clock.advance(10);
    polling.handleWake();
    // Cuts off the calls of the pass. 10 ms later no pass is due, so sendSMS must be all that is
    // left.
    EXPECT_EQ(calls.items().mid(c.expected.size()), QStringList{"sendSMS"});
  }
}

// Passes are still made and counted during the refusal; they just start no worker.
TEST_F(CPollingTest, WhileQuorvaneRefusesTheLoginThePassesStartNoWorker) {
  platform::ManualClock clock(0);
  platform::ScopedClock scope(clock);
  Recorder calls;
  auto quorvane = std::make_shared<FakeQuorvane>(calls);
  // Set before connect(), so that already the first pass sees the refusal.
  quorvane->refused = true;
  auto polling = std::make_shared<CPolling>(quick());
  polling->setQuorvane(quorvane);
  auto monitor = std::make_shared<LoopWorker>(QStringLiteral("CMonitorFolders"));
  polling->workers().add(WorkerSlot::monitorFolders, monitor);
  ASSERT_TRUE(polling->connect());
  ASSERT_TRUE(eventually([&] { return polling->passesMade() == 1; }));
  EXPECT_FALSE(monitor->isRunning());

  // Accepted again: the next pass starts the workers.
  quorvane->refused = false;
  clock.advance(40);
  ASSERT_TRUE(eventually([&] { return polling->passesMade() == 2; }));
  EXPECT_TRUE(eventually([&] { return monitor->isRunning(); }));
  EXPECT_TRUE(polling->stop(true));
}

// Shows the three ways suspendAll() treats workers: the action worker is ended, the hash worker is
// suspended, and the target folder worker goes on.
TEST_F(CPollingTest, SuspendAllPausesTheWorkersAndDrainsTheActionWorker) {
  auto polling = std::make_shared<CPolling>(quick());
  auto hash = std::make_shared<LoopWorker>(QStringLiteral("CCalcHashThread"));
  auto action = std::make_shared<LoopWorker>(QStringLiteral("CPerformAction"));
  auto targets = std::make_shared<LoopWorker>(QStringLiteral("CMonitorTargetFolders"));
  polling->workers().add(WorkerSlot::calcHash, hash);
  polling->workers().add(WorkerSlot::performAction, action);
  polling->workers().add(WorkerSlot::monitorTargetFolders, targets);
  ASSERT_TRUE(polling->connect());
  ASSERT_TRUE(eventually([&] { return hash->isRunning() && action->isRunning() && targets->isRunning(); }));

  // Keep the next passes from restarting the action worker while it is drained.
  polling->runState().processingRunning = false;
  polling->suspendAll();
  EXPECT_FALSE(action->isRunning());
  EXPECT_TRUE(hash->isSuspended());
  EXPECT_FALSE(targets->isSuspended());
  // A wake for a suspended worker is not lost. The worker parks without handling it, so the count
  // stays 0 until resumeAll(), after which it becomes 1.
  hash->wake();
  ASSERT_TRUE(eventually([&] { return hash->isParked(); }));
  EXPECT_EQ(hash->wakes.load(), 0);

  polling->runState().processingRunning = true;
  // Called after processingRunning is true again. The action worker was ended and not just paused,
  // so it has to be started anew, and it is expected to run as soon as this call returns.
  polling->resumeAll();
  EXPECT_TRUE(action->isRunning());
  ASSERT_TRUE(eventually([&] { return hash->wakes.load() == 1; }));
  EXPECT_TRUE(polling->stop(true));
}

}  // namespace
