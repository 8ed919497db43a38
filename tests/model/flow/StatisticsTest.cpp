/*
 * Checks the file and byte counters kept for folders, actions and the overall totals, each with a
 * lifetime total and thirty daily buckets. Counts enter through add, move to older buckets when
 * the day changes, and travel through stat.dat and the ini file's time entry on save and load.
 * FakeTree supplies the folder and action records through the StatisticsTree interface, so no real
 * flow model is needed. The remaining tests cover damaged or absent files and counting from
 * several threads.
 */
#include "model/flow/Statistics.h"

#include "app/Logs.h"
#include "model/xml/CSave.h"
#include "platform/IniProfile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Hot folders with templates with actions, as the flow model lays them out.
struct FakeTree : StatisticsTree {
  struct Folder {
    bool inUse = true;
    statsType stats;
    std::vector<std::vector<statsType>> templates;  // actions per template
  };
  // Folders are numbered from 1 in the interface, so folder f is at index f - 1, while templates
  // and actions count from 0.
  std::vector<Folder> folders;

  int folderCount() const override { return static_cast<int>(folders.size()); }
  bool folderInUse(int f) const override { return folders[f - 1].inUse; }
  statsType& folderStats(int f) override { return folders[f - 1].stats; }
  int templateCount(int f) const override { return static_cast<int>(folders[f - 1].templates.size()); }
  int actionCount(int f, int t) const override { return static_cast<int>(folders[f - 1].templates[t].size()); }
  statsType& actionStats(int f, int t, int a) override { return folders[f - 1].templates[t][a]; }
  // Folders go upwards but templates and actions go downwards. The save test expects its action
  // lines in this order.
  void forEachAction(const std::function<void(int, int, int, statsType&)>& visit) override {
    for (int f = 1; f <= folderCount(); ++f) {
      auto& templates = folders[f - 1].templates;
      // The size is cast to int before 1 is taken off, so an empty list starts at -1 and the loop
      // is skipped instead of wrapping round.
      for (int t = static_cast<int>(templates.size()) - 1; t >= 0; --t) {
        for (int a = static_cast<int>(templates[t].size()) - 1; a >= 0; --a) visit(f, t, a, templates[t][a]);
      }
    }
  }
};

// Folder 1 has two templates with two and one actions, folder 2 is not in use, and folder 3 has
// one template with one action. That makes two folders in use and four actions, the counts that
// the save test relies on.
FakeTree sampleTree() {
  FakeTree tree;
  tree.folders.resize(3);
  tree.folders[0].templates = {std::vector<statsType>(2), std::vector<statsType>(1)};
  tree.folders[1].inUse = false;
  tree.folders[2].templates = {std::vector<statsType>(1)};
  for (auto& folder : tree.folders) folder.stats.feedsReadTotals = true;
  return tree;
}

QDateTime moment(int day, int hour, int minute) { return QDateTime(QDate(2026, 3, day), QTime(hour, minute)); }

}  // namespace

TEST(Statistics, TenFilesCountEverywhere) {
  CStatistics statistics;
  statsType folder;
  folder.feedsReadTotals = true;
  statsType action;
  for (int i = 0; i < 10; ++i) {
    // The record adds to itself and also to a shared total: a folder with feedsReadTotals set
    // feeds read, while an action feeds processed. Each of the four records therefore ends at 10
    // files and 10 * 1,500,000 = 15,000,000 bytes.
    folder.add(1'500'000, 0, statistics);
    action.add(1'500'000, statsType::actionKind, statistics);
  }
  for (const statsType* record : {&folder, &action, &statistics.processed, &statistics.read}) {
    EXPECT_EQ(record->totalFiles, 10u);
    EXPECT_EQ(record->totalBytes, 15'000'000u);
    EXPECT_EQ(CStatistics::summaryText(*record),
              QStringLiteral("10 files (15 MB), last 30 days: 10 files (15 MB)"));
  }
  // Without feedsReadTotals the record counts for itself only, so read stays at 10.
  statsType plain;
  plain.add(5, 0, statistics);
  EXPECT_EQ(statistics.read.totalFiles, 10u);
}

TEST(Statistics, ShiftMovesBuckets) {
  statsType record;
  // Every bucket gets its own non-zero value, so a bucket that lands in the wrong place shows up.
  // Bucket 26 holds 27 files and 2700 bytes, which is what bucket 29 must hold after a shift by 3.
  for (int i = 0; i < statsType::days; ++i) {
    record.filesPerDay[i] = i + 1;
    record.bytesPerDay[i] = 100 * (i + 1);
  }
  record.totalFiles = 999;
  statsType three = record;
  three.shift(3);
  EXPECT_EQ(three.filesPerDay[0] + three.filesPerDay[1] + three.filesPerDay[2], 0u);
  EXPECT_EQ(three.filesPerDay[3], 1u);
  EXPECT_EQ(three.bytesPerDay[29], 2700u);  // old bucket 26; 27..29 gone
  EXPECT_EQ(three.totalFiles, 999u);
  statsType forty = record;
  // A shift longer than the thirty buckets empties them all, but the lifetime total is no daily
  // value and stays.
  forty.shift(40);
  EXPECT_EQ(forty.filesLast30Days(), 0u);
  EXPECT_EQ(forty.bytesLast30Days(), 0u);
  EXPECT_EQ(forty.totalFiles, 999u);
  statsType back = record;
  // A negative shift, as from a clock that was set back, leaves the record unchanged.
  back.shift(-2);
  EXPECT_EQ(back, record);
}

TEST(Statistics, DayChangeWaitsUntil0011) {
  FakeTree tree = sampleTree();
  CStatistics statistics;
  // The day change is measured from this reference, 10 March at 15:00.
  statistics.setReferenceTime(moment(10, 15, 0).toSecsSinceEpoch());
  tree.folders[0].stats.filesPerDay[0] = 7;
  tree.folders[0].templates[1][0].filesPerDay[0] = 4;
  statistics.processed.filesPerDay[0] = 2;
  EXPECT_EQ(statistics.dayChange(tree, moment(10, 23, 59)), 0);
  // The date is already the 11th, but until 00:11 the call returns 0 and moves nothing.
  EXPECT_EQ(statistics.dayChange(tree, moment(11, 0, 5)), 0);
  EXPECT_EQ(tree.folders[0].stats.filesPerDay[0], 7u);
  // The result is the number of days moved, and folders, actions and the overall totals all move
  // together.
  EXPECT_EQ(statistics.dayChange(tree, moment(11, 0, 11)), 1);
  EXPECT_EQ(tree.folders[0].stats.filesPerDay[1], 7u);
  EXPECT_EQ(tree.folders[0].templates[1][0].filesPerDay[1], 4u);
  EXPECT_EQ(statistics.processed.filesPerDay[1], 2u);
  // The successful change has moved the reference to the 11th, so a later call on that day does
  // not shift again.
  EXPECT_EQ(statistics.dayChange(tree, moment(11, 12, 0)), 0);
  // From the 11th to the 14th is 3 days, so the 7 files go on from bucket 1 to bucket 4.
  EXPECT_EQ(statistics.dayChange(tree, moment(14, 9, 0)), 3);
  EXPECT_EQ(tree.folders[0].stats.filesPerDay[4], 7u);
}

TEST(Statistics, StatDatWrittenExactlyAndReloadedEqual) {
  testsupport::ProgramFolder folder;
  FakeTree tree = sampleTree();
  CStatistics statistics;
  tree.folders[2].stats.totalFiles = 12;
  tree.folders[2].stats.totalBytes = 4'500'000;
  tree.folders[2].stats.filesPerDay[0] = 2;
  tree.folders[2].stats.bytesPerDay[0] = 750'000;
  // Too large for 32 bits and placed in the last bucket, so both the number width and the end of
  // the line are checked.
  tree.folders[2].stats.bytesPerDay[29] = 18'000'000'000'000ULL;
  // These two calls also raise processed, to 2 files and 42 + 7 = 49 bytes, which the first record
  // line must show.
  tree.folders[0].templates[0][1].add(42, statsType::actionKind, statistics);
  tree.folders[0].templates[1][0].add(7, statsType::actionKind, statistics);
  statistics.read.filesPerDay[5] = 3;

  platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));
  CSave writer;
  ASSERT_TRUE(statistics.save(tree, folder.path(), profile, writer, moment(10, 12, 0)));

  const QStringList lines = testsupport::readLines(folder.file(QStringLiteral("stat.dat")));
  // One header, two overall totals, two folders in use and four actions. Folder 2 is not in use
  // and gets no line.
  ASSERT_EQ(lines.size(), 1 + 2 + 2 + 4);
  // The header is the number of records that follow, here 8, padded to six digits.
  EXPECT_EQ(lines[0], QStringLiteral("000008"));
  // Three ids, two totals and 30 pairs of files and bytes make 65 fields, hence 64 tabs.
  for (qsizetype i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].count(QLatin1Char('\t')), 64) << i;
  // Covers days 1 to 28. Day 0 and day 29 are spelled out in each expected line.
  const QString zeros = QStringLiteral("\t0\t0").repeated(28);
  // Three ids of -1 mark an overall total, with processed first and read second. A folder line has
  // its number and two -1, and an action line has all three ids.
  EXPECT_EQ(lines[1], QStringLiteral("-1\t-1\t-1\t2\t49\t2\t49") + zeros + QStringLiteral("\t0\t0"));
  EXPECT_EQ(lines[3], QStringLiteral("1\t-1\t-1\t0\t0\t0\t0") + zeros + QStringLiteral("\t0\t0"));
  EXPECT_EQ(lines[4], QStringLiteral("3\t-1\t-1\t12\t4500000\t2\t750000") + zeros + QStringLiteral("\t0\t18000000000000"));
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral("1\t1\t0\t1\t7\t1\t7\t")));  // last template first
  EXPECT_TRUE(lines[6].startsWith(QStringLiteral("1\t0\t1\t1\t42\t1\t42\t")));
  EXPECT_TRUE(lines[7].startsWith(QStringLiteral("1\t0\t0\t0\t0\t")));
  EXPECT_TRUE(lines[8].startsWith(QStringLiteral("3\t0\t0\t0\t0\t")));
  EXPECT_EQ(profile.getString(QStringLiteral("Settings"), QStringLiteral("time")),
            QString::number(moment(10, 12, 0).toSecsSinceEpoch()));

  // A tree of the same shape is needed, because load fills existing records by their ids.
  FakeTree loaded = sampleTree();
  CStatistics reloaded;
  reloaded.load(loaded, folder.path(), profile, writer);
  EXPECT_EQ(reloaded.processed, statistics.processed);
  EXPECT_EQ(reloaded.read, statistics.read);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(loaded.folders[f].stats, tree.folders[f].stats) << f;
    EXPECT_EQ(loaded.folders[f].templates.size(), tree.folders[f].templates.size());
    for (std::size_t t = 0; t < tree.folders[f].templates.size(); ++t) {
      EXPECT_EQ(loaded.folders[f].templates[t], tree.folders[f].templates[t]);
    }
  }
  // The reference comes back from the time entry in the ini file, since stat.dat itself holds no
  // time.
  EXPECT_EQ(reloaded.referenceTime(), moment(10, 12, 0).toSecsSinceEpoch());

  // The second save keeps the first as stat.dat.OLD.
  ASSERT_TRUE(statistics.save(tree, folder.path(), profile, writer, moment(10, 13, 0)));
  // The two files can be equal because the records did not change between the saves and the time
  // is kept elsewhere.
  EXPECT_EQ(testsupport::readFile(folder.file(QStringLiteral("stat.dat.OLD"))),
            testsupport::readFile(folder.file(QStringLiteral("stat.dat"))));
}

// The save's two halves: what is written is what was taken, even when the
// tree changes and loses a folder before the write.
TEST(Statistics, TheRecordsTakenAreWrittenAsTheyWereTaken) {
  testsupport::ProgramFolder folder;
  FakeTree tree = sampleTree();
  CStatistics statistics;
  tree.folders[2].stats.totalFiles = 12;
  platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));
  // Takes a copy of the records, so the write below needs no tree.
  const std::shared_ptr<CSave> records = statistics.takeRecords(tree);
  tree.folders[2].stats.totalFiles = 99;
  tree.folders.pop_back();
  ASSERT_TRUE(statistics.writeRecords(*records, folder.path(), profile, moment(10, 12, 0)));

  // Has folder 3 again, so its saved record finds a place and must show 12, not the later 99.
  FakeTree loaded = sampleTree();
  CStatistics reloaded;
  CSave reader;
  reloaded.load(loaded, folder.path(), profile, reader);
  EXPECT_EQ(loaded.folders[2].stats.totalFiles, 12u);
  EXPECT_EQ(profile.getString(QStringLiteral("Settings"), QStringLiteral("time")),
            QString::number(moment(10, 12, 0).toSecsSinceEpoch()));
}

TEST(Statistics, BadLinesAreTracedAndSkipped) {
  testsupport::ProgramFolder folder;
  // The two -1 lines go to processed and then read. Folder 5 is above the last of three, folder 0
  // is below the first, and template 2 does not exist in folder 1, which has only 0 and 1. The
  // last line is short and ends in a stray x, yet its totals are taken. The header ends in CRLF
  // and the others in LF, and both are read.
  const QByteArray file = "000006\r\n"
                          "-1\t-1\t-1\t5\t50\n"
                          "-1\t-1\t-1\t1\t10\n"
                          "5\t2\t9\t1\t1\n"
                          "0\t-1\t-1\t1\t1\n"
                          "1\t2\t0\t1\t1\n"
                          "3\t0\t0\t4\t40\tx\n";
  testsupport::writeFile(folder.file(QStringLiteral("stat.dat")), file);
  FakeTree tree = sampleTree();
  CStatistics statistics;
  platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));
  CSave reader;
  const QDateTime now = moment(12, 8, 0);
  statistics.load(tree, folder.path(), profile, reader, now);
  EXPECT_EQ(statistics.processed.totalFiles, 5u);
  EXPECT_EQ(statistics.read.totalBytes, 10u);
  EXPECT_EQ(tree.folders[2].templates[0][0].totalFiles, 4u);
  EXPECT_EQ(tree.folders[0].stats.totalFiles, 0u);
  // The ini file has no time entry here, so the time passed to load becomes the reference.
  EXPECT_EQ(statistics.referenceTime(), now.toSecsSinceEpoch());
  // Closed before the trace is read, so that what was logged is in the file.
  Logs::instance().close();
  const QByteArray trace = testsupport::readFile(folder.file(QStringLiteral("debugLog.txt")));
  EXPECT_TRUE(trace.contains("CStatistics::load() illegal folder id 5"));
  EXPECT_TRUE(trace.contains("CStatistics::load() illegal folder id 0"));
  EXPECT_TRUE(trace.contains("CStatistics::load() illegal action reference tnum 2 f has 2  templates action num 0"));
}

TEST(Statistics, MissingStatDatLeavesZeros) {
  testsupport::ProgramFolder folder;
  FakeTree tree = sampleTree();
  CStatistics statistics;
  platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));
  CSave reader;
  statistics.load(tree, folder.path(), profile, reader);
  EXPECT_EQ(statistics.processed, statsType());
  EXPECT_EQ(tree.folders[0].stats, statsType());
}

TEST(Statistics, CountsFromSeveralThreadsAreNotLost) {
  CStatistics statistics;
  // Sized before the threads start, so the references they hold stay valid. Each thread has its
  // own action and shares only the totals in statistics.
  std::vector<statsType> actions(4);
  std::vector<std::thread> threads;
  for (statsType& action : actions) {
    threads.emplace_back([&statistics, &action] {
      for (int i = 0; i < 5000; ++i) action.add(2, statsType::actionKind, statistics);
    });
  }
  // The totals are read only after all threads have ended: 4 * 5000 = 20,000 files of 2 bytes
  // each, or 40,000 bytes.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(statistics.processed.totalFiles, 20'000u);
  EXPECT_EQ(statistics.processed.bytesPerDay[0], 40'000u);
}
