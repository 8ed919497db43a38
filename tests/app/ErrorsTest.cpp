/*
 * Checks how errors are raised, shown and traced, and how switches are recognised. The exception
 * and message box tests call the formatting functions and then read debugLog.txt in a temporary
 * program folder, where each traced call must have left one line. The log is closed before it is
 * read. The last box test swaps in a recording GUI channel and reads the shown text from that
 * instead.
 */
#include "app/CWException.h"
#include "app/CommandLine.h"
#include "app/MessageBox.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

// Each throw function sets its own mark: throwFail sets failNow, throwTimedWait sets timedWait,
// and throwCode carries a number with an empty message.
TEST(CWException, ThrowFamilySetsFlagsAndFormats) {
  testsupport::ProgramFolder folder;
  try {
    throwW("Error %i: Could not read file %s", 63, QStringLiteral("a.pdf"));
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Error 63: Could not read file a.pdf"));
    EXPECT_FALSE(e.failNow());
    EXPECT_FALSE(e.timedWait());
    EXPECT_EQ(e.code(), 0);
  }
  try {
    throwFail("busy");
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
  }
  try {
    throwTimedWait("later");
  } catch (const CWException& e) {
    EXPECT_TRUE(e.timedWait());
  }
  try {
    throwCode(1163);
  } catch (const CWException& e) {
    EXPECT_EQ(e.code(), 1163);
    EXPECT_TRUE(e.message().isEmpty());
  }
  Logs::instance().close();
  const QStringList trace = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  // Four throws leave three lines, because throwCode writes none. A timed wait is traced under the
  // name throwW.
  ASSERT_EQ(trace.size(), 3);
  EXPECT_TRUE(trace[0].endsWith(QStringLiteral(" : throwW Error 63: Could not read file a.pdf")));
  EXPECT_TRUE(trace[1].endsWith(QStringLiteral(" : throwFW busy")));
  EXPECT_TRUE(trace[2].endsWith(QStringLiteral(" : throwW later")));
}

TEST(CWException, LongTextIsCut) {
  try {
    // 5000 characters exceed the limit, so both the message and the text made from it must have
    // exactly the maximum length.
    throwW("%s", QString(5000, QLatin1Char('a')));
  } catch (const CWException& e) {
    EXPECT_EQ(e.message().size(), CWException::maxMessageLength);
    EXPECT_EQ(getExceptionText(e).size(), CWException::maxMessageLength);
  }
}

TEST(MessageBox, FromAWorkerInHeadlessModeReturnsAtOnceAndTraces) {
  testsupport::ProgramFolder folder;
  // The boxes are raised off the main thread, and the time limit notices one that waits for an
  // answer nobody can give.
  auto result = std::async(std::launch::async, [] {
    MBOX("Folder %s is missing", QStringLiteral("/in"));
    // With nobody to ask, the second argument comes back as the answer.
    return MBOXStyle(0, platform::MessageBoxResult::cancel, "ask");
  });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), platform::MessageBoxResult::cancel);
  Logs::instance().close();
  const QStringList trace = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  ASSERT_EQ(trace.size(), 2);
  EXPECT_TRUE(trace[0].endsWith(QStringLiteral(" : MBOX : Folder /in is missing")));
}

TEST(MessageBox, LastErrorBoxNamesTheErrorAndItsText) {
  testsupport::ProgramFolder folder;
  auto recorder = std::make_unique<testsupport::RecordingGuiChannel>();
  // The channel takes ownership of the recorder, so this plain pointer is valid only until the
  // previous channel is put back below.
  auto* channel = recorder.get();
  auto previous = platform::setGuiChannel(std::move(recorder));
  // Set directly before the call, since library calls in between may change errno.
  errno = ENOENT;
  EXPECT_EQ(showLastErrorBox("open %s", QStringLiteral("x.pdf")), ENOENT);
  EXPECT_EQ(channel->boxes(), QStringList{QStringLiteral("Error (2) open x.pdf:No such file or directory")});
  platform::setGuiChannel(std::move(previous));
}

TEST(CommandLine, SwitchesAreSubstrings) {
  // "x-servicey" counts as -service because the switch is searched for anywhere in the argument,
  // not compared with the whole of it.
  const auto s = CommandLineSwitches::parse({QStringLiteral("x-servicey"), QStringLiteral("-noinstall"), QStringLiteral("-superdebug")});
  EXPECT_TRUE(s.service);
  EXPECT_TRUE(s.noinstall);
  EXPECT_FALSE(s.install) << "-noinstall does not hold -install";
  EXPECT_TRUE(s.slowlogging) << "implied by -superdebug";
  EXPECT_TRUE(s.uploadtodll);
  EXPECT_FALSE(s.crash);
}
