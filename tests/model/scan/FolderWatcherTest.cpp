#include "model/scan/FolderWatcher.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

namespace {

struct WatchedFolder {
  WatchedFolder() : watcher([this] { ++wakes; }) { watcher.watch(dir.path()); }
  void drop(const QString& name) { testsupport::writeFile(dir.filePath(name), "content"); }

  QTemporaryDir dir;
  std::atomic<int> wakes{0};
  intake::FolderWatcher watcher;
};

}  // namespace

TEST(FolderWatcher, NoticesThatComeBeforeTheOwnersRoundWakeItOnceThatRoundHasBegun) {
  WatchedFolder folder;
  ASSERT_TRUE(folder.watcher.isValid());
  folder.drop(QStringLiteral("first.pdf"));
  ASSERT_TRUE(testsupport::eventually([&] { return folder.wakes == 1; }));
  // The owner was asked for a scan and has not begun it: this drop is
  // answered by that scan, so it wakes nobody yet.
  folder.drop(QStringLiteral("second.pdf"));
  EXPECT_EQ(folder.wakes, 1);
  // The round has begun: what came meanwhile may have missed its listing.
  folder.watcher.roundStarted();
  ASSERT_TRUE(testsupport::eventually([&] { return folder.wakes == 2; }));
  folder.watcher.roundStarted();
  folder.drop(QStringLiteral("third.pdf"));
  ASSERT_TRUE(testsupport::eventually([&] { return folder.wakes == 3; }));
}

TEST(FolderWatcher, StopEndsTheWatcherWhileItWaitsForTheOwnersRound) {
  auto folder = std::make_unique<WatchedFolder>();
  ASSERT_TRUE(folder->watcher.isValid());
  folder->drop(QStringLiteral("waiting.pdf"));
  ASSERT_TRUE(testsupport::eventually([&] { return folder->wakes == 1; }));
  auto stopped = std::async(std::launch::async, [&folder] { folder.reset(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
