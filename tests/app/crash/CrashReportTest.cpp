/*
 * Checks what a crash report may carry and where it goes. Password attributes are cut from the
 * settings text, the dump server is put together from defaults, the settings file and the ini
 * profile, dump names are built from a date, and a restart gets its switches. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/crash/CrashReport.h"
#include "app/crash/MiniDumper.h"
#include "app/cipher/PasswordCipher.h"
#include "platform/IniProfile.h"
#include "support/TestSupport.h"

// An attribute goes when its name ends in password, passwordw or passwordc2, in either case and
// also behind a prefix such as ftp or smtp; passwordhint stays. The blanks before it go with it.
// Text, comments, CDATA and the values of other attributes must come through unchanged, and a
// value without its closing quote is cut to the end of the input.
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
  // No host or account is built in.
  EXPECT_TRUE(defaults.host.isEmpty());
  EXPECT_TRUE(defaults.user.isEmpty());
  EXPECT_TRUE(defaults.password.isEmpty());
  EXPECT_EQ(defaults.port, 21);
  EXPECT_TRUE(defaults.passive);
  // An empty host name must stay empty and not fall back to some server.
  EXPECT_TRUE(DumpServerSettings::forFtpHostName({}).host.isEmpty());
  EXPECT_EQ(DumpServerSettings::forFtpHostName(QStringLiteral("ftp.example.org")).host,
            QStringLiteral("ftp.example.org"));
}

TEST(CrashReport, TheDumpServerComesFromTheSettingsFileAndTheProfile) {
  testsupport::ProgramFolder folder;
  const QString settings = folder.file(QStringLiteral("Vandrel.XML"));
  platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));

  // No settings file: the program's defaults.
  DumpServerSettings server = DumpServerSettings::fromSettings(settings, profile);
  EXPECT_TRUE(server.uploadDump);
  EXPECT_TRUE(server.host.isEmpty());
  EXPECT_TRUE(server.proxyHost.isEmpty());

  testsupport::writeFile(settings, R"(<?xml version="1.0"?>
<vandrel type="vandrel_setup" ftpproxyport="2121" ftpproxyhost="proxy.example.org" ftphostname="ftp.example.org" uploaddmp="1"><folders/></vandrel>)");
  server = DumpServerSettings::fromSettings(settings, profile);
  EXPECT_TRUE(server.uploadDump);
  EXPECT_EQ(server.host, QStringLiteral("ftp.example.org"));
  EXPECT_EQ(server.proxyHost, QStringLiteral("proxy.example.org"));
  EXPECT_EQ(server.proxyPort, 2121);

  // `uploaddmp` is written only when on: a file without it turns the upload off.
  testsupport::writeFile(settings, R"(<vandrel type="vandrel_setup" ftphostname=""/>)");
  server = DumpServerSettings::fromSettings(settings, profile);
  EXPECT_FALSE(server.uploadDump);
  EXPECT_TRUE(server.host.isEmpty());

  // The profile is laid over the settings file: dumphost fills the host that the file leaves
  // empty. The password is written encoded, so reading it has to decode it back to "pw".
  profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumphost"), QStringLiteral("127.0.0.1"));
  profile.writeInt(QStringLiteral("Crash"), QStringLiteral("dumpport"), 2100);
  profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumppasswordc2"), encodePassword(QStringLiteral("pw")));
  server = DumpServerSettings::fromSettings(settings, profile);
  EXPECT_EQ(server.host, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(server.port, 2100);
  EXPECT_EQ(server.password, QStringLiteral("pw"));
}

TEST(CrashReport, DumpBaseNameHasYearMonthDayAndTime) {
  // The year has two digits and the other parts are zero-padded, so 2010, 6, 28 gives 10_0628. The
  // closing dot belongs to the base name; an extension can follow directly.
  EXPECT_EQ(MiniDumper::dumpBaseName(QStringLiteral("/p"), QStringLiteral("Vandrel"), 2010, 6, 28, 12, 17, 48),
            QStringLiteral("/p/Vandrel10_0628_121748."));
}

TEST(CrashReport, TheRestartPassesOnTheSwitchesInUseButNeverTheTestCrash) {
  // The expected order is fixed and not that of the command line. -regstart follows
  // processingRunning alone: typed by the user with processing off, it is dropped. -superdebug
  // comes out as -uploadtodll and -slowlogging, while -logftp and -noads are not passed on.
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
    // Without SkipEmptyParts the empty command line would split into one empty argument instead of
    // none.
    const CommandLineSwitches switches =
        CommandLineSwitches::parse(QString::fromLatin1(c.commandLine).split(u' ', Qt::SkipEmptyParts));
    EXPECT_EQ(switches.restartArguments(c.processingRunning), c.expected) << c.commandLine;
  }
}
