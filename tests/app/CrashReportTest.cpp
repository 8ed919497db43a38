/*
 * Feeds fixed inputs to the helpers behind crash reporting and compares the results: settings text
 * with passwords cut out, defaults of the dump server, the name of a dump file, and the switches a
 * restarted program gets. The first and last tests walk a table and print the failing input, so a
 * new case is one more row. The switch test parses a command line first and then builds the
 * restart list from the parsed result.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/CrashReport.h"
#include "app/MiniDumper.h"

// An attribute goes when its name ends in password, passwordw or passwordc2, in either case and
// either quote style, together with the white space before it. Names that merely start that way,
// such as passwordhint, stay, and so do element text, other attributes' values, comments and
// CDATA. A value without its closing quote is cut to the end of the text.
TEST(CrashReport, PasswordAttributesLeaveTheSettingsText) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"(<ftp host="h" ftppasswordc2="QUJD" user="u"/>)", R"(<ftp host="h" user="u"/>)"},
      {R"(<vandrel password="secret" passwordw="wide" quorvanepasswordc2='x' name="n">)", R"(<vandrel name="n">)"},
      {"<a\n  PASSWORD = \"x\"\n  keep=\"1\">text password=\"stays\"</a>",
       "<a\n  keep=\"1\">text password=\"stays\"</a>"},
      {R"(<a passwordhint="kept" c2x="kept"/>)", R"(<a passwordhint="kept" c2x="kept"/>)"},
      {R"(<!-- <a password="in comment"/> --><?xml version="1.0"?><![CDATA[<b c2="x">]]>)",
       R"(<!-- <a password="in comment"/> --><?xml version="1.0"?><![CDATA[<b c2="x">]]>)"},
      {R"(<a title="x password='y'" smtppassword="p"></a>)", R"(<a title="x password='y'"></a>)"},
      {R"(<a password="unterminated)", R"(<a)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(removePasswordAttributes(QByteArray(c.in)), QByteArray(c.out)) << c.in;
  }
}

TEST(CrashReport, DumpServerDefaultsAreSettings) {
  const DumpServerSettings defaults;
  EXPECT_TRUE(defaults.uploadDump);
  EXPECT_EQ(defaults.user, QStringLiteral("vandreldumps"));
  EXPECT_EQ(defaults.password.size(), 8);
  EXPECT_EQ(defaults.port, 21);
  EXPECT_TRUE(defaults.passive);
  // An empty host name falls back to the default host; a given one replaces it.
  EXPECT_EQ(DumpServerSettings::forFtpHostName({}).host, QString::fromLatin1(DumpServerSettings::defaultHost));
  EXPECT_EQ(DumpServerSettings::forFtpHostName(QStringLiteral("ftp.example.org")).host,
            QStringLiteral("ftp.example.org"));
}

// The year keeps two digits and every other part is padded to two: 2010, 6, 28 gives 10_0628. The
// name ends in a dot, ready for an extension.
TEST(CrashReport, DumpBaseNameHasYearMonthDayAndTime) {
  EXPECT_EQ(MiniDumper::dumpBaseName(QStringLiteral("/p"), QStringLiteral("Vandrel"), 2010, 6, 28, 12, 17, 48),
            QStringLiteral("/p/Vandrel10_0628_121748."));
}

// The lists are compared in order. -regstart follows the processingRunning argument, not the old
// command line, so row two drops it. -superdebug is passed on as the two switches it implies.
TEST(CrashReport, TheRestartPassesOnTheSwitchesInUseButNeverTheTestCrash) {
  const struct {
    const char* commandLine;
    bool processingRunning;
    QStringList expected;
  } cases[] = {
      {"-testcrash", false, {"-crash"}},
      {"-testcrash -regstart", false, {"-crash"}},
      {"", true, {"-crash", "-regstart"}},
      {"-slowlogging -smalldump -fastmemory -multivandrel -uploadtodll -logftp -noads",
       false,
       {"-crash", "-uploadtodll", "-multivandrel", "-fastmemory", "-smalldump", "-slowlogging"}},
      {"-superdebug -service", true, {"-crash", "-regstart", "-uploadtodll", "-slowlogging", "-service"}},
  };
  for (const auto& c : cases) {
    // SkipEmptyParts turns the empty command line into an empty list instead of one empty switch.
    const CommandLineSwitches switches =
        CommandLineSwitches::parse(QString::fromLatin1(c.commandLine).split(u' ', Qt::SkipEmptyParts));
    EXPECT_EQ(switches.restartArguments(c.processingRunning), c.expected) << c.commandLine;
  }
}
