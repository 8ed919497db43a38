/*
 * Writes through the shared Logs instance and then reads the resulting files line by line. User
 * and mail lines go to their own files and are echoed in the trace, so the expected trace counts
 * include those echoes. The tests cover whole lines under several threads, lines held back in
 * batches, slow logging, trimming, and a trace line that waits for the logs' lock. Most close the
 * logs before reading; the batch tests also read in between, to see what has already gone out.
 */
#include "app/Logs.h"
#include "app/TraceBatch.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The four patterns differ in what follows the time, so a trace line fits only one of the three
// trace forms: an ordinary line has a number before the date, and a user echo has neither that
// number nor the four digits a mail echo carries.
const QRegularExpression tracePrefix(QStringLiteral(R"(^\d\d:\d\d:\d\d \d+ \d\d/\d\d t\d+ : )"));
// Vandrel.log and Mail.log share this prefix.
const QRegularExpression userPrefix(QStringLiteral(R"(^\d\d:\d\d:\d\d \d\d/\d\d \d{4} : )"));
const QRegularExpression userEcho(QStringLiteral(R"(^\d\d:\d\d:\d\d \d\d/\d\d : t\d+ writelog :)"));
const QRegularExpression mailEcho(QStringLiteral(R"(^\d\d:\d\d:\d\d \d\d/\d\d \d{4} : maillog :)"));

// Number of open descriptors of this process that point at `path`.
int openHandlesTo(const QString& path) {
  int count = 0;
  // The links under /proc/self/fd show resolved paths, so the path is resolved as well; a
  // temporary folder reached through a link would otherwise never match.
  const QString target = QFileInfo(path).canonicalFilePath();
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
    if (fd.symLinkTarget() == target) ++count;
  }
  return count;
}

// Makes threads × linesEach calls to each of the three logs and returns once all threads are done.
void writeFromThreads(int threads, int linesEach) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      for (int i = 0; i < linesEach; ++i) {
        // The long run at the end shows a torn line: if another thread wrote into the middle, the
        // line would not end in 200 x's.
        debugLog("trace %i %i %s", t, i, QString(200, QLatin1Char('x')));
        writelog("user %i %i", t, i);
        maillog("mail %i %i", t, i);
      }
    });
  }
  for (auto& w : workers) w.join();
}

}  // namespace

TEST(Logs, FourThreadsWriteWholeLinesWithTheirPrefixes) {
  testsupport::ProgramFolder folder;
  writeFromThreads(4, 200);
  Logs::instance().close();

  const QStringList trace = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  const QStringList user = testsupport::readLines(folder.file(QStringLiteral("Vandrel.log")));
  const QStringList mail = testsupport::readLines(folder.file(QStringLiteral("Mail.log")));
  ASSERT_EQ(user.size(), 800);
  ASSERT_EQ(mail.size(), 800);
  // 4 threads × 200 lines make 800 per log; the trace holds its own 800 plus 800 user echoes and
  // 800 mail echoes.
  ASSERT_EQ(trace.size(), 2400);
  for (const QString& line : user) EXPECT_TRUE(userPrefix.match(line).hasMatch() && line.contains(QStringLiteral(" : user "))) << line.toStdString();
  for (const QString& line : mail) EXPECT_TRUE(userPrefix.match(line).hasMatch() && line.contains(QStringLiteral(" : mail "))) << line.toStdString();
  int traces = 0, echoes = 0, mailEchoes = 0;
  for (const QString& line : trace) {
    if (tracePrefix.match(line).hasMatch()) {
      EXPECT_TRUE(line.endsWith(QString(200, QLatin1Char('x')))) << line.toStdString();
      ++traces;
    } else if (userEcho.match(line).hasMatch()) {
      EXPECT_TRUE(line.contains(QStringLiteral("writelog :user "))) << line.toStdString();
      ++echoes;
    } else if (mailEcho.match(line).hasMatch()) {
      EXPECT_TRUE(line.contains(QStringLiteral("maillog :mail "))) << line.toStdString();
      ++mailEchoes;
    } else {
      ADD_FAILURE() << "unexpected trace line " << line.toStdString();
    }
  }
  EXPECT_EQ(traces, 800);
  EXPECT_EQ(echoes, 800);
  EXPECT_EQ(mailEchoes, 800);
}

// Arguments go to the file as UTF-8 bytes without a detour through UTF-16;
// bytes that are not UTF-8 still leave the trace UTF-8.
TEST(Logs, TraceArgumentsAreWrittenAsUtf8AndBadBytesAreReplaced) {
  testsupport::ProgramFolder folder;
  // The literal is split after \xfe because a hex escape takes every hex digit that follows, and
  // the e of "end" is one. The two bad bytes become one replacement character each, ef bf bd in
  // UTF-8.
  debugLog("name %s bytes %s number %lu", QStringLiteral("K\u00f6ln \u65e5\u672c.pdf"), QByteArray("ok\xff\xfe" "end"), 42ul);
  // \xc3 announces a two-byte character, but "(" cannot continue it. Only the first byte is
  // replaced and "(b" survives.
  debugLog("raw %s", "a\xc3(b");
  // A format that does not suit its argument does not throw: the line holds the format as given
  // and a note about the error.
  debugLog("bad format %d", QStringLiteral("text"));
  Logs::instance().close();

  QFile file(folder.file(QStringLiteral("debugLog.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  // Three lines, each ended by a newline, split into four parts, the last one empty; the loop
  // below leaves that one out.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith(" : name K\xc3\xb6ln \xe6\x97\xa5\xe6\x9c\xac.pdf bytes ok\xef\xbf\xbd\xef\xbf\xbd" "end number 42"))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(" : raw a\xef\xbf\xbd(b")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].contains(" : bad format %d [format error: ")) << lines[2].toStdString();
  for (const QByteArray& line : lines.first(3)) {
    EXPECT_TRUE(QByteArrayView(line).isValidUtf8());
    EXPECT_TRUE(tracePrefix.match(QString::fromUtf8(line)).hasMatch()) << line.toStdString();
  }
}

// The message part of each trace line, in file order.
QStringList traceMessages(const QString& path) {
  QStringList messages;
  // Cuts at the first separator only, so a message that contains " : " itself stays whole.
  for (const QString& line : testsupport::readLines(path)) messages << line.section(QStringLiteral(" : "), 1);
  return messages;
}

// Only the outermost batch of a thread decides when held lines go out. Four things release them
// here: writeHeldTrace, a user log line, a straight part, and the end of the outer batch.
TEST(Logs, ABatchHoldsItsLinesUntilTheStepsEffectAndKeepsTheirOrder) {
  testsupport::ProgramFolder folder;
  const QString trace = folder.file(QStringLiteral("debugLog.txt"));
  {
    const TraceBatch batch;
    debugLog("one");
    {
      const TraceBatch inner;
      debugLog("two");
    }
    EXPECT_TRUE(traceMessages(trace).isEmpty()) << "an inner batch writes nothing when it ends";
    writeHeldTrace();
    EXPECT_EQ(traceMessages(trace), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // Held again, because writeHeldTrace empties the batch without ending it. The other thread's
    // line therefore gets ahead of this one in the file.
    debugLog("three");
    // Another thread's lines are its own: they go out at once.
    std::thread([] { debugLog("other thread"); }).join();
    writelog("user line");  // held lines precede its echo
    debugLog("four");
    {
      const TraceStraight straight;  // a wait on a peer: lines go out as they come
      debugLog("five");
      // Seven lines: one, two, other thread, three, the echo of the user line, four and five.
      // Going straight first writes the held "four", which keeps the order.
      EXPECT_EQ(traceMessages(trace).size(), 7);
    }
    debugLog("six");
    EXPECT_EQ(traceMessages(trace).size(), 7) << "held again once the straight part ends";
  }
  Logs::instance().close();
  QStringList messages = traceMessages(trace);
  ASSERT_EQ(messages.size(), 8);
  // The echo is checked apart and then removed, because its message starts with a thread number
  // that differs from run to run.
  EXPECT_TRUE(messages[4].endsWith(QStringLiteral(" writelog :user line"))) << messages[4].toStdString();
  messages.removeAt(4);
  EXPECT_EQ(messages, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("other thread"),
                                   QStringLiteral("three"), QStringLiteral("four"), QStringLiteral("five"),
                                   QStringLiteral("six")}));
}

// A file handed to another thread: the lines that led there are written
// with the next line of whichever thread writes first, so the other
// thread's lines about the file follow them.
TEST(Logs, HandedOverLinesGoOutBeforeTheNextLineOfAnyThread) {
  testsupport::ProgramFolder folder;
  const QString trace = folder.file(QStringLiteral("debugLog.txt"));
  {
    const TraceBatch batch;
    debugLog("rename ok");
    debugLog("added");
    // Handing over writes nothing by itself; it only lets any thread's next write take these lines
    // along.
    handOverHeldTrace();
    EXPECT_TRUE(traceMessages(trace).isEmpty());
    std::thread([] {
      // The worker holds lines in a batch of its own, so this also shows that writing a batch puts
      // the handed-over lines before it.
      const TraceBatch worker;
      debugLog("worker takes it");
      writeHeldTrace();
    }).join();
    EXPECT_EQ(traceMessages(trace), (QStringList{QStringLiteral("rename ok"), QStringLiteral("added"),
                                                 QStringLiteral("worker takes it")}));
    debugLog("next file added");
    // No thread traces after this, so the line is still waiting when the batch ends: 3 lines from
    // before and this one make 4.
    handOverHeldTrace();
  }
  EXPECT_EQ(traceMessages(trace).size(), 4) << "the batch's end writes what it handed over";
  Logs::instance().close();
}

TEST(Logs, SlowLoggingKeepsNoFileOpenBetweenLines) {
  testsupport::ProgramFolder folder;
  Logs::instance().setSlowLogging(true);
  for (int i = 0; i < 3; ++i) {
    debugLog("slow %i", i);
    writelog("slow user %i", i);
    maillog("slow mail %i", i);
    for (const char* name : {"debugLog.txt", "Vandrel.log", "Mail.log"}) {
      // Checked after every round, since a handle left open by one line would be hidden if a later
      // one closed it.
      EXPECT_EQ(openHandlesTo(folder.file(QString::fromUtf8(name))), 0) << name;
    }
  }
  // The instance is shared by all tests, so the mode is switched back.
  Logs::instance().setSlowLogging(false);
  EXPECT_EQ(testsupport::readLines(folder.file(QStringLiteral("Vandrel.log"))).size(), 3);
  EXPECT_EQ(testsupport::readLines(folder.file(QStringLiteral("Mail.log"))).size(), 3);
  // Three trace lines, three user echoes and three mail echoes. No close is needed before reading,
  // as nothing was kept open.
  EXPECT_EQ(testsupport::readLines(folder.file(QStringLiteral("debugLog.txt"))).size(), 9);
}

TEST(Logs, TraceOffWritesNothingButUserLogStillWrites) {
  testsupport::ProgramFolder folder;
  Logs::instance().setTraceOn(false);
  // The result tells whether the line was taken. With the trace off, the echo of the user line
  // below is left out too.
  EXPECT_FALSE(debugLog("hidden"));
  writelog("shown");
  Logs::instance().close();
  EXPECT_TRUE(testsupport::readLines(folder.file(QStringLiteral("debugLog.txt"))).isEmpty());
  EXPECT_EQ(testsupport::readLines(folder.file(QStringLiteral("Vandrel.log"))).size(), 1);
}

TEST(Logs, SystemErrorAddsTheSystemText) {
  testsupport::ProgramFolder folder;
  QString output;
  // The error number is passed in, not read from errno. The caller's string gets just the number
  // and system text, while the log line puts the formatted message in front.
  logSystemError(&output, true, ENOENT, "open %s", QStringLiteral("/x"));
  Logs::instance().close();
  EXPECT_EQ(output, QStringLiteral("Error 2 : No such file or directory"));
  const QStringList user = testsupport::readLines(folder.file(QStringLiteral("Vandrel.log")));
  ASSERT_EQ(user.size(), 1);
  EXPECT_TRUE(user[0].endsWith(QStringLiteral(" : open /x  --  Systemerror : no: 2  No such file or directory")))
      << user[0].toStdString();
}

TEST(Logs, TrimRenamesAnOverlongLogAndStartsANewOne) {
  testsupport::ProgramFolder folder;
  debugLog("%s", QString(100, QLatin1Char('t')));
  // The first limit is for the trace: its line is longer than 50, so the file is renamed. The next
  // trace line then starts a new file.
  Logs::instance().trim(50, 1'000'000);
  debugLog("after");
  Logs::instance().close();
  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("debugLogOld.txt"))));
  const QStringList fresh = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  ASSERT_EQ(fresh.size(), 1);
  EXPECT_TRUE(fresh[0].endsWith(QStringLiteral(" : after")));
}

// The trace is written without the logs' lock; trimming it while threads
// trace must still leave every line whole, in one file or the other.
TEST(Logs, TraceLinesStayWholeAndCompleteWhileTheTraceIsTrimmed) {
  testsupport::ProgramFolder folder;
  std::atomic<int> written{0};
  std::atomic<bool> trimmed{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&, t] {
      // Until the trim is done, and 100 lines more each after it.
      for (int i = 0, after = 0; after < 100; ++i) {
        if (trimmed) ++after;
        debugLog("trimmed %i %i %s", t, i, QString(100, QLatin1Char('y')));
        // Counted after the call returns, so written never runs ahead of the lines that were
        // traced.
        ++written;
      }
    });
  }
  ASSERT_TRUE(testsupport::eventually([&] { return written >= 200; }));
  Logs::instance().trim(1, 1'000'000);
  // Set only after trim has returned, so every line counted by after belongs to the new file.
  trimmed = true;
  for (auto& w : workers) w.join();
  Logs::instance().close();

  QStringList lines = testsupport::readLines(folder.file(QStringLiteral("debugLogOld.txt")));
  const int beforeTrim = int(lines.size());
  lines += testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  // At least 200 lines were traced before the trim began, so they must be in the old file. The 4 ×
  // 100 lines after the flag must be in the new one, which gives the upper bound of written - 400.
  EXPECT_GE(beforeTrim, 200);
  EXPECT_LE(beforeTrim, written - 400);
  QSet<QString> seen;
  for (const QString& line : lines) {
    ASSERT_TRUE(tracePrefix.match(line).hasMatch() && line.endsWith(QString(100, QLatin1Char('y')))) << line.toStdString();
    seen.insert(line.section(QStringLiteral(" : trimmed "), 1));
  }
  // The first count shows that no line was lost, the second that none was written twice, as thread
  // and line number make each text unique.
  EXPECT_EQ(lines.size(), written.load());
  EXPECT_EQ(seen.size(), written.load());
}

// The crash-report packing holds the logs' lock while the trace is closed and
// read: a line traced meanwhile waits, and lands after it is released.
TEST(Logs, ATraceLineWaitsWhileTheLogsAreHeldClosed) {
  testsupport::ProgramFolder folder;
  debugLog("before");
  std::atomic<bool> traced{false};
  // Declared outside the block so that it can be joined after the lock is released; a join inside
  // would wait forever for a thread that waits for the lock.
  std::thread tracer;
  {
    std::lock_guard held(Logs::instance().mutex());
    // Called while this thread already holds the mutex, so close must not block on it.
    Logs::instance().close();
    tracer = std::thread([&] {
      debugLog("meanwhile");
      traced = true;
    });
    // Give the tracer every chance to write early; it must not.
    EXPECT_FALSE(testsupport::eventually([&] { return traced.load(); }, 300));
    EXPECT_EQ(testsupport::readLines(folder.file(QStringLiteral("debugLog.txt"))).size(), 1);
  }
  tracer.join();
  Logs::instance().close();
  const QStringList lines = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" : meanwhile")));
}
