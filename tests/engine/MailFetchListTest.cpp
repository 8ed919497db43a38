// The mail-fetch worker list: one worker per folder, started while the folder
// fetches mail, stopped all at once.
#include "engine/MailFetchList.h"
#include "engine/WorkerRegistry.h"
#include "model/flow/FolderNode.h"

#include "EngineTestWorkers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using enginetest::LoopWorker;

TEST(MailFetchList, OneWorkerPerFolderStartedOnlyWhileItFetchesMail) {
  enginetest::LoggedTest logs;
  mailFetchList list;
  FolderNode a, b;
  std::set<const FolderNode*> fetching{&a, &b};
  list.setFactory([](FolderNode& folder) { return std::make_shared<LoopWorker>(folder.name); });
  list.setHasFetchSettings([&](const FolderNode& folder) { return fetching.count(&folder) != 0; });

  EXPECT_TRUE(list.createThread(a));
  EXPECT_TRUE(list.createThread(b));
  EXPECT_FALSE(list.createThread(a));  // a second check makes no second worker
  EXPECT_EQ(list.size(), 2u);

  fetching.erase(&b);  // its Fetch Mail settings were removed: kept, not started
  list.startAll();
  EXPECT_TRUE(list.workerFor(a)->isRunning());
  EXPECT_FALSE(list.workerFor(b)->isRunning());
  EXPECT_TRUE(list.stopAll(true));
  EXPECT_FALSE(list.workerFor(a)->isRunning());
  EXPECT_EQ(list.size(), 2u);
}

TEST(MailFetchList, StopAllAsksEveryWorkerAndReportsOneThatDidNotStop) {
  enginetest::LoggedTest logs;
  mailFetchList list;
  FolderNode hung, loop;
  std::shared_ptr<enginetest::HungWorker> stubborn;
  list.setFactory([&](FolderNode& folder) -> mailFetchList::WorkerPtr {
    if (&folder == &hung) return stubborn = std::make_shared<enginetest::HungWorker>(QStringLiteral("hung"), 50);
    return std::make_shared<LoopWorker>(QStringLiteral("loop"));
  });
  list.setHasFetchSettings([](const FolderNode&) { return true; });
  list.createThread(loop);
  list.createThread(hung);
  list.startAll();
  stubborn->started.wait();

  EXPECT_FALSE(list.stopAll(true));
  EXPECT_FALSE(list.workerFor(loop)->isRunning());
  stubborn->release->set();
  list.waitAll();
}

TEST(MailFetchList, AttachedWorkersGoIntoTheSchedulersSlot) {
  mailFetchList list;
  WorkerRegistry registry;
  FolderNode a;
  bool fetching = true;
  list.setFactory([](FolderNode&) { return std::make_shared<LoopWorker>(QStringLiteral("fetch")); });
  list.setHasFetchSettings([&](const FolderNode&) { return fetching; });
  list.attach(registry);
  list.createThread(a);
  const auto entries = registry.inStartOrder();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].slot, WorkerSlot::fetchEmail);
  EXPECT_TRUE(entries[0].wanted());
  fetching = false;
  EXPECT_FALSE(entries[0].wanted());
}

}  // namespace
