// The script host: what a script's success and failures look like, the
// engines there are, and the limits that stop a script that runs away.
#include "convert/CScript.h"

#include "app/CWException.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

struct ScriptCase {
  const char* name;
  const char* script;
  const char* errorStart;  // empty: success
};

class ScriptRun : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptRun, GivesTheTextsOfTheScriptHost) {
  CScript script(1, QString::fromUtf8(GetParam().script), 30'000);
  script.startEngine();
  const bool ran = script.runScript({{QStringLiteral("$filename"), QStringLiteral("a \"$(x)\" 'b'.pdf")},
                                     {QStringLiteral("$filesize"), QStringLiteral("12"), true}});
  const QString expected = QString::fromUtf8(GetParam().errorStart);
  EXPECT_EQ(ran, expected.isEmpty()) << script.errorText().toStdString();
  if (expected.isEmpty()) {
    EXPECT_TRUE(script.errorText().isEmpty()) << script.errorText().toStdString();
  } else {
    EXPECT_TRUE(script.errorText().startsWith(expected)) << script.errorText().toStdString();
  }
}

const ScriptCase scriptCases[] = {
    {"empty", "", ""},
    {"variablesAreData", "if ($filename !== 'a \"$(x)\" \\'b\\'.pdf' || $filesize + 1 !== 13) throw new Error('wrong');", ""},
    {"syntaxError", "var a = ;", "Error parsing script at JScript compilation error (80020009 2147614729) : SyntaxError"},
    {"runtimeError", "var a = 1;\nnothing.here();",
     "Script error : script line 2 nothing.here(); (exception 80020009 (2147614729) occured in JScript runtime error : "
     "ReferenceError"},
    {"thrown", "throw new Error('stop');", "Script error : script line 1 throw new Error('stop');"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptRun, ::testing::ValuesIn(scriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& param) { return std::string(param.param.name); });

TEST(ScriptHost, VBScriptHasNoEngineAndFailsTheFile) {
  CScript script(0, QStringLiteral("MsgBox 1"), 1000);
  try {
    script.startEngine();
    FAIL() << "no exception";
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
    EXPECT_EQ(e.message(), QStringLiteral("Error initializing scriptengine for VBScript (error 2147746132 80040154)"));
  }
}

TEST(ScriptHost, AnyOtherTypeIsJavaScript) {
  EXPECT_EQ(CScript::progId(2), QStringLiteral("JavaScript"));
  EXPECT_EQ(CScript::progId(7), QStringLiteral("JavaScript"));
}

TEST(ScriptHost, AScriptPastItsTimeIsInterrupted) {
  CScript script(2, QStringLiteral("for (;;) {}"), 200);
  script.startEngine();
  EXPECT_FALSE(script.runScript({}));
  EXPECT_TRUE(script.timedOut());
  EXPECT_TRUE(script.errorText().contains(QStringLiteral("the script did not end within"))) << script.errorText().toStdString();
}

TEST(ScriptHost, AScriptPastItsTimeInsideOneRegularExpressionIsInterrupted) {
  // The match backtracks 2^32 times (past the engine's own step limit,
  // which ended it with a RangeError long after the time limit); catching
  // the error does not let the script go on.
  const QString match = QStringLiteral("/^(a+)+$/.test(new Array(33).join('a') + 'b');");
  for (const QString& text : {match, QStringLiteral("try { %1 } catch (e) { for (;;) {} }").arg(match),
                              QStringLiteral("try { %1 } catch (e) {}").arg(match)}) {
    SCOPED_TRACE(text.toStdString());
    CScript script(2, text, 200);
    script.startEngine();
    EXPECT_FALSE(script.runScript({}));
    EXPECT_TRUE(script.timedOut());
    EXPECT_TRUE(script.errorText().contains(QStringLiteral("the script did not end within"))) << script.errorText().toStdString();
  }
}

// Scripts that fill their memory end with the memory message, also when
// they catch the error and would loop on: the engine is not given memory
// back for another round of collections and retries.
class MemoryHoard : public ::testing::TestWithParam<const char*> {};

TEST_P(MemoryHoard, EndsTheScriptWithTheMemoryMessage) {
  CScript script(1, QString::fromUtf8(GetParam()), 120'000);
  script.startEngine();
  EXPECT_FALSE(script.runScript({}));
  EXPECT_FALSE(script.timedOut());
  EXPECT_TRUE(script.outOfMemory());
  // The engine has no memory left for an error object with its line.
  EXPECT_TRUE(script.errorText().startsWith(QStringLiteral("Script error : script line "))) << script.errorText().toStdString();
  EXPECT_TRUE(script.errorText().contains(QStringLiteral("the script needed more than 256 MB of memory")))
      << script.errorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(ScriptHost, MemoryHoard,
                         ::testing::Values("var a = []; for (;;) a.push(new Uint8Array(1 << 20));",
                                           "var a = []; try { for (;;) a.push(new Uint8Array(1 << 20)); } "
                                           "catch (e) { a = null; for (;;) {} }"));

// Slow native calls: each join of a sparse array walks its missing elements
// inside one instruction.
class SlowNativeCalls : public testing::TestWithParam<const char*> {};

TEST_P(SlowNativeCalls, AreInterruptedOnTime) {
  CScript script(1, QString::fromLatin1(GetParam()), 1000);
  script.startEngine();
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(script.runScript({}));
  EXPECT_LT(clock.elapsed(), 20'000);
  EXPECT_TRUE(script.timedOut());
  EXPECT_TRUE(script.errorText().contains(QStringLiteral("the script did not end within 1 seconds"))) << script.errorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(ScriptHost, SlowNativeCalls,
                         testing::Values(
                             // A loop of a few instructions around the calls.
                             "var a = []; for (;;) a.push(new Array(1 << 16).join('x'));",
                             // One call of a billion elements: minutes long.
                             "new Array(1 << 30).join('');"));

}  // namespace
