#include "engine/processing/FolderCleanup.h"

#include "engine/copy/TargetNames.h"

#include "EngineTestWorkers.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/time.h>

using namespace enginetest;

namespace {

constexpr qint64 day = 24 * 3600;

struct TestFile {
  const char* name;  // may hold one sub folder
  int size;
  qint64 ageSeconds;
  bool inWork = false;
};

void makeFile(const QString& folder, const TestFile& file, qint64 now) {
  const QString path = platform::joinPath(folder, QString::fromUtf8(file.name));
  QDir().mkpath(QFileInfo(path).path());
  testsupport::writeFile(path, QByteArray(file.size, 'x'));
  const qint64 time = now - file.ageSeconds;
  const timeval times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

QStringList remaining(const QString& folder) {
  QStringList names;
  QDir dir(folder);
  for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
    if (QFileInfo(dir.filePath(entry)).isDir()) {
      for (const QString& inner : remaining(dir.filePath(entry))) names << entry + QLatin1Char('/') + inner;
      if (QDir(dir.filePath(entry)).isEmpty()) names << entry + QLatin1Char('/');
    } else {
      names << entry;
    }
  }
  return names;
}

struct CleanupCase {
  const char* title;
  std::uint64_t maxSize;
  std::uint32_t maxAge;
  bool recursive;
  std::vector<TestFile> files;
  QStringList expected;
};

// gtest would otherwise print the case's raw bytes, padding (never written) included.
void PrintTo(const CleanupCase& c, std::ostream* out) { *out << c.title; }

class FolderCleanupTest : public ::testing::TestWithParam<CleanupCase> {
 protected:
  LoggedTest logged;
};

TEST_P(FolderCleanupTest, RemovesExactlyTheExpectedFilesAndNeverOneInWork) {
  const CleanupCase& c = GetParam();
  const QString folder = platform::joinPath(logged.folder.path(), QStringLiteral("target"));
  QDir().mkpath(folder);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  QStringList inWork;
  for (const TestFile& file : c.files) {
    makeFile(folder, file, now);
    if (file.inWork) inWork << platform::joinPath(folder, QString::fromUtf8(file.name));
  }

  CleanupRecord record;
  record.limits = CleanupLimits{c.maxSize, c.maxAge, c.recursive};
  FolderCleanup cleanup(record, false, false);
  cleanup.setNow(QDateTime::fromSecsSinceEpoch(now));
  cleanup.setInWorkTest([&](const QString& path) { return inWork.contains(path); });
  EXPECT_TRUE(cleanup.cleanUpFolder(folder + QLatin1Char('/')));
  EXPECT_EQ(remaining(folder), c.expected);
  EXPECT_TRUE(QFileInfo::exists(folder));
}

// Ages are whole days: "3d+1h" is three days old.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderCleanupTest,
    ::testing::Values(
        CleanupCase{"size keeps the newest that fit", 25, 0, false,
                    {{"a10", 10, 100}, {"b20", 20, 200}, {"c30", 30, 300}}, {"a10"}},
        CleanupCase{"size: equal times, the smaller file counts first", 25, 0, false,
                    {{"big", 20, 100}, {"small", 10, 100}, {"old", 1, 500}}, {"small"}},
        CleanupCase{"size under the limit deletes nothing", 61, 0, false,
                    {{"a", 10, 100}, {"b", 20, 200}, {"c", 30, 300}}, {"a", "b", "c"}},
        CleanupCase{"size never takes a file in work", 25, 0, false,
                    {{"a10", 10, 100}, {"b20", 20, 200, true}, {"c30", 30, 300}}, {"a10", "b20"}},
        CleanupCase{"age: exactly the maximum stays, one day more goes", 0, 3, false,
                    {{"new", 1, 0}, {"three", 1, 3 * day + 3600}, {"four", 1, 4 * day + 60}}, {"new", "three"}},
        CleanupCase{"age never takes a file in work; a killed run's temporary file goes", 0, 3, false,
                    {{"old", 1, 9 * day, true}, {".x.vandrel-42-ab12cd34.vdtmp", 1, 9 * day}, {"older", 1, 10 * day}},
                    {"old"}},
        CleanupCase{"size never takes a copy this process is writing", 25, 0, false,
                    {{".c.vandrel-42-0a1b2c3d.vdtmp", 30, -60}, {"b20", 20, 200}}, {".c.vandrel-42-0a1b2c3d.vdtmp"}},
        CleanupCase{"age and size together", 15, 5, false,
                    {{"a", 10, 0}, {"b", 10, day}, {"c", 10, 6 * day}}, {"a"}},
        CleanupCase{"not recursive leaves sub folders alone", 0, 1, false,
                    {{"sub/old", 1, 5 * day}, {"old", 1, 5 * day}}, {"sub/old"}},
        CleanupCase{"recursive cleans sub folders and removes the empty ones, not the top", 0, 1, true,
                    {{"sub/old", 1, 5 * day}, {"keep/new", 1, 0}, {"deep/er/old", 1, 5 * day}}, {"keep/new"}}),
    [](const testing::TestParamInfo<CleanupCase>& testInfo) {
      return testsupport::caseName(testInfo.index, QString::fromUtf8(testInfo.param.title));
    });

TEST(FolderCleanupLimits, SizeLimitsAbove4294MegabytesWork) {
  EXPECT_EQ(CleanupLimits::megabytes(5000), 5'000'000'000ull);
  EXPECT_EQ(CleanupLimits::megabytes(0), 0u);
  EXPECT_EQ(CleanupLimits::megabytes(-3), 0u);
  // Three files of 3, 1.5 and 1 GB, newest first, under a 5,000 MB limit:
  // the first two fit, the third goes.
  const std::vector<FolderCleanup::Candidate> files = {
      {QStringLiteral("oldest"), 100, 1'000'000'000ull, 0},
      {QStringLiteral("newest"), 300, 3'000'000'000ull, 0},
      {QStringLiteral("middle"), 200, 1'500'000'000ull, 0},
  };
  EXPECT_EQ(FolderCleanup::overSizeLimit(files, CleanupLimits::megabytes(5000)), std::vector<std::size_t>{0});
  EXPECT_EQ(FolderCleanup::overSizeLimit(files, CleanupLimits::megabytes(6000)), std::vector<std::size_t>{});
}

TEST(FolderCleanupOnce, OnceADayWithAnAgeSkipsASecondPassAndNothingToDoIsFalse) {
  LoggedTest logged;
  CleanupRecord record;
  EXPECT_FALSE(FolderCleanup(record, false, false).cleanUpFolder(logged.folder.path()));
  record.limits.maxAge = 2;
  EXPECT_TRUE(FolderCleanup(record, true, false).cleanUpFolder(logged.folder.path()));
  EXPECT_FALSE(FolderCleanup(record, true, false).cleanUpFolder(logged.folder.path()));
  EXPECT_TRUE(FolderCleanup(record, false, false).cleanUpFolder(logged.folder.path()));
  record.lastRun = record.lastRun - 24 * 3600;
  EXPECT_TRUE(FolderCleanup(record, true, false).cleanUpFolder(logged.folder.path()));
  // Without an age limit the rule does not apply.
  record.limits = CleanupLimits{100, 0, false};
  EXPECT_TRUE(FolderCleanup(record, true, false).cleanUpFolder(logged.folder.path()));
  EXPECT_TRUE(FolderCleanup(record, true, false).cleanUpFolder(logged.folder.path()));
}

TEST(FolderCleanupNames, TheTimeStampOfABackupNameCountsAndAnUnreadableOneFallsBack) {
  LoggedTest logged;
  const QString folder = platform::joinPath(logged.folder.path(), QStringLiteral(".VandrelBackup"));
  QDir().mkpath(folder);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // A fresh file whose name says it was backed up ten days ago, one whose
  // name carries no readable stamp, and an old one with an unreadable stamp.
  const QString stamped = copyengine::timeStampedName(QStringLiteral("job.pdf"),
                                                      QDateTime::currentDateTime().addDays(-10));
  makeFile(folder, {stamped.toUtf8().constData(), 1, 0}, now);
  makeFile(folder, {"job.2xx.pdf", 1, 0}, now);
  makeFile(folder, {"old.zz.pdf", 1, 10 * day}, now);
  CleanupRecord record;
  record.limits.maxAge = 5;
  FolderCleanup cleanup(record, false, true);
  cleanup.setInWorkTest({});
  ASSERT_TRUE(cleanup.cleanUpFolder(folder));
  EXPECT_EQ(remaining(folder), QStringList{"job.2xx.pdf"});
  EXPECT_EQ(countContaining(userLogLines(), QStringLiteral("because it is to old (10 days)")), 2);
}

}  // namespace
