// The wake hooks of the file queues belong to one engine: what queues a file
// of one engine wakes only that engine's workers (and tells only its
// scheduler about a timed file), also with a second engine in the process;
// an emptied table calls nothing.
#include "engine/CPolling.h"
#include "engine/EngineServices.h"
#include "engine/processing/ProcessingSetup.h"
#include "engine/upload/UploadSetup.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "model/flow/FlowModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// What one engine builds: its services, its scheduler with the processing
// workers, its upload workers, and a file of its model.
struct WakeEngine {
  std::shared_ptr<EngineServices> services = std::make_shared<EngineServices>();
  std::shared_ptr<CPolling> scheduler =
      std::make_shared<CPolling>(SchedulerSettings{}, SchedulerHooks{}, services->flowModel.sharedRunState());
  ProcessingWorkers processing = registerProcessingWorkers(*scheduler, services);
  std::shared_ptr<UploadEnvironment> uploads = std::make_shared<UploadEnvironment>();
  File file;

  WakeEngine() {
    uploads->fileQueueWakes = std::shared_ptr<FileQueueWakes>(services, &services->flowModel.fileQueueWakes());
    setupUploadWorkers(scheduler->workers(), uploads);
    file.name = QStringLiteral("a.pdf");
    file.hotFolder = &services->flowModel.newFolder(QStringLiteral("/hot/in/"));
  }
  ~WakeEngine() { unregisterProcessingWorkers(*scheduler, services->flowModel, processing); }

  bool uploadWoken(int kind) { return uploads->wakeEvents.at(std::size_t(kind)).wait(0); }
};

TEST(FileQueueWakes, EachEngineWakesOnlyItsOwnWorkers) {
  WakeEngine first;
  WakeEngine second;

  wakeFileQueue(first.file, uploadQueue(2));
  EXPECT_TRUE(first.uploadWoken(2));
  EXPECT_FALSE(first.uploadWoken(0));
  EXPECT_FALSE(second.uploadWoken(2));
  wakeFileQueue(second.services->flowModel, uploadQueue(0));
  EXPECT_TRUE(second.uploadWoken(0));
  EXPECT_FALSE(first.uploadWoken(0));

  noteTimedFile(first.file, 5'000);
  EXPECT_EQ(first.scheduler->nextActivateTick(), 5'000u);
  EXPECT_EQ(second.scheduler->nextActivateTick(), CPolling::noTimedFiles);
  noteTimedFile(second.file, 7'000);
  EXPECT_EQ(second.scheduler->nextActivateTick(), 7'000u);
  EXPECT_EQ(first.scheduler->nextActivateTick(), 5'000u);
  noteTimedFile(first.file, File::noActivation);
  EXPECT_EQ(first.scheduler->nextActivateTick(), 5'000u);
}

TEST(FileQueueWakes, AnEmptiedTableCallsNothing) {
  WakeEngine engine;
  unregisterProcessingWorkers(*engine.scheduler, engine.services->flowModel, engine.processing);
  engine.processing = {};  // the workers are gone
  wakeFileQueue(engine.file, FileQueue::performAction);
  wakeFileQueue(engine.file, FileQueue::calcHash);
  noteTimedFile(engine.file, 100);
  EXPECT_EQ(engine.scheduler->nextActivateTick(), CPolling::noTimedFiles);

  // A file of no model wakes nothing and throws nothing.
  File orphan;
  wakeFileQueue(orphan, FileQueue::performAction);
  noteTimedFile(orphan, 100);
}

TEST(FileQueueWakes, ReplacingAHookWaitsForItsRunningCall) {
  FileQueueWakes wakes;
  std::atomic<bool> entered{false};
  std::atomic<bool> replacing{false};
  std::atomic<bool> replaced{false};
  std::atomic<bool> replacedWhileRunning{false};
  wakes.set(FileQueue::convert, [&] {
    entered = true;
    while (!replacing.load()) std::this_thread::yield();
    // The replacing thread is inside `set` now: it must not return before
    // this call ends.
    for (int i = 0; i < 1'000; ++i) std::this_thread::yield();
    replacedWhileRunning = replaced.load();
  });
  std::thread waker([&] { wakes.wake(FileQueue::convert); });
  while (!entered.load()) std::this_thread::yield();
  std::thread replacer([&] {
    replacing = true;
    wakes.set(FileQueue::convert, {});
    replaced = true;
  });
  waker.join();
  replacer.join();
  EXPECT_TRUE(replaced.load());
  EXPECT_FALSE(replacedWhileRunning.load());
}

}  // namespace
