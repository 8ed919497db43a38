// Console programs for conversions: everything they print reaches the log in
// order, an argument is never read by a shell, a program that cannot start
// says so, and a program past its time is ended with its whole process group.
#include "convert/CRedirect.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using testsupport::eventually;
using testsupport::readFile;

class CRedirectTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return folder_.filePath(name); }
  QTemporaryDir folder_;
};

CRedirect::Command shell(const QString& script, const QStringList& arguments = {}) {
  return {QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments, {}};
}

TEST_F(CRedirectTest, OutputAndErrorsReachTheLogWholeAfterTheCommandLine) {
  CRedirect program;
  // 5000 bytes in one write: several chunks, nothing lost.
  ASSERT_TRUE(program.StartChildProcess(shell(QStringLiteral("head -c 5000 /dev/zero | tr '\\0' x; echo oops >&2; exit 3")),
                                        path(QStringLiteral("a.log"))));
  ASSERT_TRUE(program.waitForChild(30'000));
  program.cleanUp();
  EXPECT_EQ(program.exitCode(), 3);
  const QByteArray log = readFile(path(QStringLiteral("a.log")));
  ASSERT_TRUE(log.startsWith("/bin/sh -c "));
  // The two streams are read by two threads: their chunks may interleave.
  const QByteArray printed = log.mid(log.indexOf('\n') + 1);
  EXPECT_EQ(printed.size(), 5005);
  EXPECT_EQ(printed.count('x'), 5000);
  EXPECT_TRUE(printed.contains("oops\n"));
  EXPECT_TRUE(log.contains("oops\n"));
}

TEST_F(CRedirectTest, ArgumentsAreDataNeverCommands) {
  const QString hostile = QStringLiteral("$(touch %1) `touch %1` ; touch %1 \"q\" 'q'").arg(path(QStringLiteral("pwned")));
  CRedirect program;
  ASSERT_TRUE(program.StartChildProcess({QStringLiteral("/usr/bin/printf"), {QStringLiteral("[%s]"), hostile}, {}},
                                        path(QStringLiteral("b.log"))));
  ASSERT_TRUE(program.waitForChild(30'000));
  program.cleanUp();
  EXPECT_TRUE(readFile(path(QStringLiteral("b.log"))).endsWith(("[" + hostile + "]").toUtf8()));
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("pwned"))));
}

TEST_F(CRedirectTest, AProgramThatCannotStartSaysSo) {
  CRedirect program;
  EXPECT_FALSE(program.StartChildProcess({path(QStringLiteral("missing")), {}, {}}, path(QStringLiteral("c.log"))));
  EXPECT_EQ(program.startError(), ENOENT);
  program.cleanUp();
  EXPECT_TRUE(readFile(path(QStringLiteral("c.log"))).contains("Unable to start " + path(QStringLiteral("missing")).toUtf8()));
}

TEST_F(CRedirectTest, APastTimeEndsTheWholeProcessGroup) {
  CRedirect program;
  const QString pidFile = path(QStringLiteral("pid"));
  ASSERT_TRUE(program.StartChildProcess(shell(QStringLiteral("sleep 1000 & echo $! > \"$1\"; wait"), {pidFile}), {}));
  ASSERT_TRUE(eventually([&] { return readFile(pidFile).trimmed().toInt() > 0; }));
  const pid_t background = readFile(pidFile).trimmed().toInt();
  EXPECT_FALSE(program.waitForChild(100));
  EXPECT_FALSE(program.isChildRunning());
  EXPECT_TRUE(program.endedEvent().isSet());
  EXPECT_TRUE(eventually([&] { return ::kill(background, 0) != 0; }));
}

TEST_F(CRedirectTest, BackgroundChildrenEndWithTheProgram) {
  CRedirect program;
  const QString pidFile = path(QStringLiteral("pid"));
  // The background child holds the output pipe open; the program ends at once.
  ASSERT_TRUE(program.StartChildProcess(shell(QStringLiteral("sleep 1000 & echo $! > \"$1\""), {pidFile}), {}));
  ASSERT_TRUE(program.waitForChild(30'000));
  program.cleanUp();
  EXPECT_EQ(program.exitCode(), 0);
  const pid_t background = readFile(pidFile).trimmed().toInt();
  ASSERT_GT(background, 0);
  EXPECT_TRUE(eventually([&] { return ::kill(background, 0) != 0; }));
}

}  // namespace
