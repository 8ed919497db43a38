// The general runner of console programs: the expected output decides, a
// missing one leaves the program's log beside it in the destination folder,
// and a stop of the worker ends the program and retries the file.
#include "convert/ExternalProgram.h"

#include "app/CWException.h"
#include "convert/ConvertJobParts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RunProgramTest : public ConvertJobParts {
 protected:
  RunProgramTest() {
    file_.name = QStringLiteral("a.eps");
    file_.tempName = folder_.filePath(QStringLiteral("temp/a.eps"));
  }
  // The call becomes sh -c script sh argument: the second "sh" only fills $0, so the argument
  // reaches the script as $1. A script that quotes "$1" takes a path with spaces unharmed.
  static CRedirect::Command shell(const QString& script, const QString& argument = {}) {
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), argument}, {}};
  }
};

TEST_F(RunProgramTest, TheExpectedOutputDecides) {
  const QString output = folder_.filePath(QStringLiteral("temp/a.png"));
  ConvertJob running = job();
  EXPECT_TRUE(runProgram(running, shell(QStringLiteral("echo made > \"$1\""), output), output, true, true));
  // The echo itself succeeds, so the missing file alone makes the result false. With the fourth
  // argument false nothing is thrown, although the fifth is true.
  EXPECT_FALSE(runProgram(running, shell(QStringLiteral("echo nothing")), output + QStringLiteral(".x"), false, true));
}

TEST_F(RunProgramTest, AMissingOutputLeavesTheLogInTheDestinationAndFailsWhenAsked) {
  ConvertJob running = job();
  EXPECT_FALSE(runProgram(running, shell(QStringLiteral("echo first")), folder_.filePath(QStringLiteral("none")), true,
                          false));
  try {
    // Differs from the call above only in the last argument: with both flags true the missing
    // output throws instead of returning false.
    runProgram(running, shell(QStringLiteral("echo said why")), folder_.filePath(QStringLiteral("none")), true, true);
    FAIL() << "no exception";
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
    EXPECT_EQ(e.message(), QStringLiteral("Error using external program, see %1 for details")
                               .arg(folder_.filePath(QStringLiteral("out/a.log"))));
  }
  // Compares only the end, so it does not matter whether the log still holds "first" from the
  // earlier run.
  EXPECT_TRUE(testsupport::readFile(folder_.filePath(QStringLiteral("out/a.log"))).endsWith("said why\n"));
}

TEST_F(RunProgramTest, AStopEndsTheProgramAndRetriesTheFile) {
  stop_.set();
  ConvertJob running = job();
  try {
    // exec puts sleep in the shell's place, so ending the program ends the sleep itself and leaves
    // no child behind. Its 1000 seconds ensure that a prompt return comes from the stop.
    runProgram(running, shell(QStringLiteral("exec sleep 1000")), folder_.filePath(QStringLiteral("none")), true, true);
    FAIL() << "no exception";
  } catch (const CWException& e) {
    EXPECT_FALSE(e.failNow());
    EXPECT_EQ(e.message(), QStringLiteral("Vandrel disconnecting"));
  }
  // Set again for the worker's own loop.
  EXPECT_TRUE(stop_.isSet());
}

TEST_F(RunProgramTest, AProgramThatCannotStartFailsTheFile) {
  ConvertJob running = job();
  try {
    // Started directly, because through shell() the start of /bin/sh would succeed and only the
    // script would fail. A failed start throws even with the fourth argument false.
    runProgram(running, {folder_.filePath(QStringLiteral("missing")), {}, {}}, QString(), false, true);
    FAIL() << "no exception";
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
    EXPECT_EQ(e.message(), QStringLiteral("Could not initialize external program ") + folder_.filePath(QStringLiteral("missing")));
  }
}

}  // namespace
