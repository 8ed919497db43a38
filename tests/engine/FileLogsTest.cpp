/*
 * Checks the path of a log line from its tab-separated text through a ring of fixed size to a file
 * on disk and back. The finished and failed logs each have their own ring and file, and the tests
 * compare the two sides after adding, loading, clearing and outside changes to the file. Tests of
 * the file side share a fixture that sets up a program folder and configures the logs before the
 * first line is added. Most expected values are exact bytes or slot numbers, so a change of format
 * or ring size shows up here.
 */
#include "engine/processing/FileLogs.h"

#include "app/TraceBatch.h"

#include "EngineTestWorkers.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Copies all fields into strings, so that one comparison covers the whole line, empty fields
// included.
QStringList fieldsOf(const logLineType& line) {
  QStringList fields;
  for (int i = 0; i < logLineType::fieldCount; ++i) fields << line.field(i).toString();
  return fields;
}

TEST(LogLine, ParsesSixOrSevenFieldsAndRefusesFewer) {
  struct Case {
    const char* line;
    bool ok;
    QStringList fields;
  };
  // Six fields are enough and leave the seventh empty. The seventh takes everything after the
  // sixth tab, further tabs included, as in "seven\tand\tmore". A line with five fields is refused
  // and must leave every field empty, not half filled.
  const Case cases[] = {
      {"2026 03/04 05:06:07\tP1\tjob.pdf\t/hot/\tCopy to folder\tOK", true,
       {"2026 03/04 05:06:07", "P1", "job.pdf", "/hot/", "Copy to folder", "OK", ""}},
      {"2026 03/04 05:06:07\tP1\tjob.pdf\t/hot/\t/fail/job.pdf\tError 63\t", true,
       {"2026 03/04 05:06:07", "P1", "job.pdf", "/hot/", "/fail/job.pdf", "Error 63", ""}},
      {"d\t\t\t\t\t\tseven\tand\tmore", true, {"d", "", "", "", "", "", "seven\tand\tmore"}},
      {"d\tp\tn\tf\ta", false, {"", "", "", "", "", "", ""}},
      {"", false, {"", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    logLineType line;
    EXPECT_EQ(line.parseLine(QString::fromUtf8(c.line)), c.ok) << c.line;
    EXPECT_EQ(line.isUsed(), c.ok);
    EXPECT_EQ(fieldsOf(line), c.fields) << c.line;
    EXPECT_EQ(line.type, 7);
  }
}

TEST(LogLine, TheFormatIsTheLocalTimeAndTabs) {
  const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7));
  EXPECT_EQ(FileLogs::formatLine(time, {"P", "N", "F", "A", "S"}), QStringLiteral("2026 03/04 05:06:07\tP\tN\tF\tA\tS"));
}

TEST(LogRing, KeepsTheNewestLinesAndWraps) {
  FileLogRing ring(3);
  // With three slots the fourth line overwrites slot 0 and the write position moves on to 1.
  // Reading in order starts at that oldest slot, which gives line2, line3, line4.
  for (int i = 1; i <= 4; ++i) ring.add(QStringLiteral("d\tp\tline%1\tf\ta\ts").arg(i), false);
  EXPECT_EQ(ring.writePosition(), 1u);
  QStringList names;
  for (const logLineType* line : ring.inOrder()) names << line->field(2).toString();
  EXPECT_EQ(names, (QStringList{"line2", "line3", "line4"}));
}

class FileLogsTest : public ::testing::Test {
 protected:
  void SetUp() override { logs.configure(logged.folder.path(), 500); }
  // Declared before the logs, so the folder exists first and, as members are destroyed in reverse,
  // outlives them.
  LoggedTest logged;
  FileLogs logs;
};

TEST_F(FileLogsTest, LinesGoToTheFileInUtf8WithCrLfAndOlderWindows1252LinesAreReadBack) {
  logs.addLine(FileLogs::finished, QStringLiteral("2026 03/04 05:06:07\tP\tcaf\u00e9 \u5370\u5237.pdf\t/hot/\tA\tS"), false);
  logs.addLine(FileLogs::failed, QStringLiteral("2026 03/04 05:06:08\tP\tx.pdf\t/hot/\t/fail/x.pdf\tbad\t"), false);
  EXPECT_EQ(testsupport::readFile(logs.path(FileLogs::finished)),
            QByteArray("2026 03/04 05:06:07\tP\tcaf\xc3\xa9 \xe5\x8d\xb0\xe5\x88\xb7.pdf\t/hot/\tA\tS\r\n"));
  EXPECT_EQ(testsupport::readFile(logs.path(FileLogs::failed)),
            QByteArray("2026 03/04 05:06:08\tP\tx.pdf\t/hot/\t/fail/x.pdf\tbad\t\r\n"));
  EXPECT_TRUE(logs.ring(FileLogs::finished).changed.load());

  // A line of an older version (Windows-1252) followed by the new one.
  testsupport::writeFile(logs.path(FileLogs::finished),
                         QByteArray("d\tp\tcaf\xe9.pdf\tf\ta\ts\r\n") + testsupport::readFile(logs.path(FileLogs::finished)));
  logs.configure(logged.folder.path(), 500);
  logs.loadFromFiles();
  // The byte E9 followed by a dot is not valid UTF-8 but is é in Windows-1252, while the second
  // line has the UTF-8 pair C3 A9. Both must come back right from one file, so the encoding has to
  // be settled line by line.
  const auto lines = logs.ring(FileLogs::finished).inOrder();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->field(2), QStringLiteral("caf\u00e9.pdf"));
  EXPECT_EQ(lines[1]->field(2), QStringLiteral("caf\u00e9 \u5370\u5237.pdf"));
}

TEST_F(FileLogsTest, AnActiveFailureIsListedUntilItsFileHasGone) {
  const QString hot = platform::withTrailingSeparator(platform::joinPath(logged.folder.path(), QStringLiteral("hot")));
  QDir().mkpath(hot);
  testsupport::writeFile(hot + QStringLiteral("late.pdf"), "x");
  logs.addLine(FileLogs::failed, FileLogs::formatLine(QDateTime::currentDateTime(),
                                                      {"P", "late.pdf", hot, activeMark, "rejected", ""}),
               true);
  // The name is given in other case than it was logged, and still has to match.
  EXPECT_TRUE(logs.hasActiveFailure(QStringLiteral("LATE.PDF"), hot));
  // The file is still in the folder, so this refresh must leave the failure active.
  logs.refreshFailedMarks();
  EXPECT_TRUE(logs.hasActiveFailure(QStringLiteral("late.pdf"), hot));
  QFile::remove(hot + QStringLiteral("late.pdf"));
  logs.refreshFailedMarks();
  EXPECT_FALSE(logs.hasActiveFailure(QStringLiteral("late.pdf"), hot));
  // The line stays in its slot; only its fifth field changes, from the active mark to the cleared
  // one.
  EXPECT_EQ(logs.ring(FileLogs::failed).slot(0).field(4), QLatin1String(clearedMark));
}

TEST_F(FileLogsTest, LoadingKeepsTheNewestLinesAndContinuesTheWritePosition) {
  QByteArray finished;
  for (int i = 0; i < 1200; ++i) finished += "d\tp\tfile" + QByteArray::number(i) + "\tf\ta\ts\r\n";
  testsupport::writeFile(platform::joinPath(logged.folder.path(), QStringLiteral("finished.log")), finished);
  testsupport::writeFile(platform::joinPath(logged.folder.path(), QStringLiteral("failed.log")),
                         "d\tp\ta.pdf\t/hot/\tYes\tm\t\r\nd\tp\tb.pdf\t/hot/\t/fail/b.pdf\tm\t\r\n");
  logs.loadFromFiles();
  FileLogRing& ring = logs.ring(FileLogs::finished);
  // 1200 lines through 500 slots end at 1200 - 2 * 500 = 200, the slot of the oldest line kept.
  // The lines left are the last 500, file700 to file1199.
  EXPECT_EQ(ring.writePosition(), 200u);
  const auto lines = ring.inOrder();
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines.front()->field(2), QLatin1String("file700"));
  EXPECT_EQ(lines.back()->field(2), QLatin1String("file1199"));
  // The two lines differ in their fifth field: "Yes" loads as an active failure, a path as one
  // that is not.
  EXPECT_TRUE(logs.ring(FileLogs::failed).slot(0).active);
  EXPECT_FALSE(logs.ring(FileLogs::failed).slot(1).active);
}

}  // namespace

// The log stays open between lines; whatever happens to its name, the next
// line is found under the name, as when it was opened for every line.
TEST_F(FileLogsTest, TheNextLineGoesUnderTheNameAfterTheLogWasMovedDeletedTrimmedOrCleared) {
  const QString path = logs.path(FileLogs::finished);
  const auto add = [&](const char* name) {
    logs.addLine(FileLogs::finished, QStringLiteral("2026 03/04 05:06:07\tP\t%1\t/hot/\tA\tS").arg(name), false);
  };
  const auto line = [](const char* name) { return "2026 03/04 05:06:07\tP\t" + QByteArray(name) + "\t/hot/\tA\tS\r\n"; };
  add("one");
  ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));
  add("two");
  EXPECT_EQ(testsupport::readFile(path + QStringLiteral(".moved")), line("one"));
  EXPECT_EQ(testsupport::readFile(path), line("two"));

  ASSERT_TRUE(QFile::remove(path));
  add("three");
  EXPECT_EQ(testsupport::readFile(path), line("three"));

  // Here the file keeps its name but loses its content. The next line must start at byte 0;
  // written at the old offset, it would follow a gap of zero bytes and the exact comparison would
  // fail.
  ASSERT_TRUE(QFile::resize(path, 0));
  add("four");
  EXPECT_EQ(testsupport::readFile(path), line("four"));

  logs.clear(FileLogs::finished);
  EXPECT_FALSE(QFile::exists(path));
  add("five");
  EXPECT_EQ(testsupport::readFile(path), line("five"));
  // Clearing empties the ring as well as removing the file: of the five lines added, only the last
  // is left.
  EXPECT_EQ(logs.ring(FileLogs::finished).inOrder().size(), 1u);
}

// In a burst of moves the lines wait for the worker's trace batch and are
// appended together; a long step or many waiting lines let them out early,
// and the ring has every line at once.
TEST_F(FileLogsTest, InsideATraceBatchLinesWaitUntilTheBatchEndsALongStepBeginsOrManyWait) {
  // Slow logging holds nothing.
  Logs::instance().setSlowLogging(false);
  // The log's file does not exist yet, which lets the test use its absence as proof that lines are
  // still waiting.
  const QString path = logs.path(FileLogs::finished);
  int added = 0;
  const auto add = [&] {
    logs.addLine(FileLogs::finished, QStringLiteral("2026 03/04 05:06:07\tP\tf%1.pdf\t/hot/\tA\tS").arg(++added), false);
  };
  const auto written = [&] { return testsupport::readLines(path).size(); };
  {
    const TraceBatch batch;
    add();
    add();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(logs.ring(FileLogs::finished).inOrder().size(), 2u);
    { const TraceStraight longStep; }
    // The long step has let out the two waiting lines. The batch is still open afterwards, so the
    // third line waits again and the count stays at 2 until the scope ends.
    EXPECT_EQ(written(), 2);
    add();
    EXPECT_EQ(written(), 2);
  }
  EXPECT_EQ(written(), 3);
  {
    const TraceBatch batch;
    // 63 waiting lines are still held back. The 64th lets all of them out while the batch is open,
    // which makes 3 + 64 = 67 lines in the file.
    for (int i = 0; i < 63; ++i) add();
    EXPECT_EQ(written(), 3);
    add();
    EXPECT_EQ(written(), 67);
  }
  const QStringList lines = testsupport::readLines(path);
  // The last line added is also last in the file, so writing them together has not put it out of
  // order.
  EXPECT_EQ(lines.last().section(QLatin1Char('\t'), 2, 2), QStringLiteral("f67.pdf"));
  Logs::instance().setSlowLogging(true);
}
