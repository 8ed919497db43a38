/*
 * Checks three small helpers: changing and reading file name extensions, a pointer list shared
 * between threads, and a receipt entry written to and read from a text file. The receipt test runs
 * on a manual clock, so its ticks are exact. It builds the text in a CSave, saves it, loads it
 * into the same object and steps through it with readLine before each read.
 */
#include "model/xml/CSave.h"
#include "model/files/FileNameText.h"
#include "model/files/LockedList.h"
#include "model/quorvane/PackageReceiptEntry.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

TEST(SmallRecords, ExtensionsOfFileNames) {
  EXPECT_EQ(changeExtension(QStringLiteral("scan"), QStringLiteral("pdf"), true), QStringLiteral("scan.pdf"));
  // The last argument decides whether a name without a dot gets the extension or stays as it is.
  EXPECT_EQ(changeExtension(QStringLiteral("scan"), QStringLiteral("pdf"), false), QStringLiteral("scan"));
  EXPECT_EQ(changeExtension(QStringLiteral("page.01.tif"), QStringLiteral("pdf"), false), QStringLiteral("page.01.pdf"));
  // At most ten characters after the dot are replaced: 0123456789 goes and xyz stays behind the
  // new extension.
  EXPECT_EQ(changeExtension(QStringLiteral("a.0123456789xyz"), QStringLiteral("pdf"), false), QStringLiteral("a.pdfxyz"));
  EXPECT_EQ(getExtension(QStringLiteral("page.01.tif")), QStringLiteral("tif"));
  EXPECT_EQ(getExtension(QStringLiteral("README")), QString());
}

TEST(SmallRecords, LockedPointerListChangesUnderItsLock) {
  lockedPtrList<int> pointers;
  int a = 1, b = 2;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) pointers.append(i % 2 ? &a : &b);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(pointers.snapshot().size(), 4000u);
  // Odd values of i append &a, 500 times in each of the four threads, so removing it takes 2000 of
  // the 4000 pointers.
  pointers.removeAll(&a);
  EXPECT_EQ(pointers.snapshot().size(), 2000u);
  EXPECT_FALSE(pointers.contains(&a));
}

TEST(SmallRecords, PackageReceiptEntriesRoundTripThroughTheTextBuilder) {
  testsupport::ProgramFolder folder;
  platform::ManualClock clock(500);
  platform::ScopedClock useClock(clock);
  PackageReceiptEntry entry(QString(120, QLatin1Char('p')), QStringLiteral("1"));
  // An id of 120 characters is cut to 99 on construction.
  EXPECT_EQ(entry.packageId.size(), 99);
  EXPECT_EQ(entry.tick, 500u);
  clock.advance(10);
  entry.touch();
  EXPECT_EQ(entry.tick, 510u);

  CSave save;
  save.reset();
  entry.write(save);
  save.addLine("only-one-field");
  ASSERT_TRUE(save.saveFile(0, folder.file(QStringLiteral("receipts.dat"))));
  ASSERT_TRUE(save.loadFile(folder.file(QStringLiteral("receipts.dat"))));
  ASSERT_TRUE(save.readLine());
  const auto read = PackageReceiptEntry::read(save);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->packageId, entry.packageId);
  EXPECT_EQ(read->text, QStringLiteral("1"));
  ASSERT_TRUE(save.readLine());
  // A line with one field gives no entry instead of a half-filled one.
  EXPECT_FALSE(PackageReceiptEntry::read(save).has_value());
}
