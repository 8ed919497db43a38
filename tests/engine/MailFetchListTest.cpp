// The mail-fetch worker list: one worker per folder, in the scheduler's slot
// while the folder fetches mail.
#include "engine/MailFetchList.h"
#include "engine/WorkerRegistry.h"
#include "model/flow/FolderNode.h"

#include "EngineTestWorkers.h"

#include <gtest/gtest.h>

namespace {

using enginetest::LoopWorker;

TEST(MailFetchList, OneWorkerPerFolder) {
  mailFetchList list;
  FolderNode a, b;
  list.setFactory([](FolderNode& folder) { return std::make_shared<LoopWorker>(folder.name); });

  EXPECT_TRUE(list.createThread(a));
  EXPECT_TRUE(list.createThread(b));
  EXPECT_FALSE(list.createThread(a));  // a second check makes no second worker
  EXPECT_EQ(list.size(), 2u);
  EXPECT_NE(list.workerFor(a), list.workerFor(b));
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
