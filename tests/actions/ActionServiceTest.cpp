// The real program in service mode: broken actions are reported in
// Vandrel.log with the system's messages and hold processing back until
// they are mended, without a restart; a finished file writes its
// notification file and its SMS reaches the local gateway fake.
#include "CheckCases.h"
#include "ServiceHome.h"

#include "app/cipher/PasswordCipher.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;

// The flow that shows whether processing runs: its files move to "out".
const CheckCase passFlow{"Pass", actiontest::noProjectCode, "",
                         "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};

// A mistyped action type is named where the operator looks, is not run, and
// a save writes it back as read, in its place among the known actions.
TEST(ActionService, AnUnknownActionTypeIsNamedNotRunAndSavedAsRead) {
  ServiceHome home;
  // Both unknown elements end in a newline and are kept as raw bytes, because the same variables
  // are searched for in the saved file. The `&amp;` shows that a save keeps the escaping as it was
  // read.
  const QByteArray zip = "<action displaynam=\"Zip\" type=\"Konvert\" converttype=\"11\" filepath=\"$filetitle.zip\"/>\n";
  const QByteArray mail = "<action displaynam=\"Mail\" type=\"Mial\" emailto=\"a&amp;b@example.com\"/>\n";
  // The known move stands between the two unknown actions, so a save that gathered the unknown
  // ones at either end would break the order checked below.
  const CheckCase typo{"Typo", actiontest::noProjectCode, "",
                       mail + "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>\n" + zip, {}};
  home.writeSettings({&typo});
  const QByteArray before = testsupport::readFile(home.path(QStringLiteral("Vandrel.XML")));
  // Captured output is needed here because the test reads `errors()`.
  VandrelProcess vandrel(home.folder(), serviceArguments, VandrelProcess::Output::captured);
  const QString told = QStringLiteral("Unknown action type \"Konvert\" in template ");
  // This is the wait for start-up to reach the report. The user log is looked at once afterwards,
  // without a wait of its own.
  ASSERT_TRUE(eventually([&] { return QString::fromLocal8Bit(vandrel.errors()).contains(told); }))
      << vandrel.errors().toStdString();
  EXPECT_TRUE(home.userLog().contains(told)) << home.userLog().toStdString();
  // The file goes through the flow that holds the mistyped actions. Its arrival in "out" shows
  // that an unknown type leaves its neighbours running, unlike the mistakes in the next test,
  // which hold processing back.
  home.drop(QStringLiteral("through.pdf"), "through", "Typo");
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).contains(QStringLiteral("through.pdf")); }))
      << home.userLog().toStdString();
  // For through.pdf the pattern `$filetitle.zip` would give through.zip, so that name would appear
  // if the Konvert action had been run as a conversion.
  EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("out/through.zip"))));
  ServiceHome::stop(vandrel);
  const QByteArray saved = testsupport::readFile(home.path(QStringLiteral("Vandrel.XML")));
  // The file the test wrote would itself pass the order check below, so the test has to stop here
  // if no save has replaced it.
  ASSERT_NE(saved, before) << "the settings were saved";
  // Joining the list's tags to the elements makes a match prove that the mail action is still
  // first and the zip action still last. A text that is not found gives -1, which breaks the chain
  // of comparisons whichever of the three it is.
  const qsizetype mailAt = saved.indexOf("<actions>\n" + mail);
  const qsizetype moveAt = saved.indexOf("type=\"MoveCopyFolder\"");
  const qsizetype zipAt = saved.indexOf(zip + "</actions>");
  EXPECT_TRUE(mailAt >= 0 && mailAt < moveAt && moveAt < zipAt) << saved.toStdString();
}

// Loads the check cases together with one sound flow. The messages must all reach the user log,
// and the sound flow's file must stay unprocessed, since one broken action holds back the other
// flows too.
TEST(ActionService, EveryKindsMistakesAreLoggedWithTheSystemsMessages) {
  ServiceHome home;
  std::vector<const CheckCase*> cases{&passFlow};
  // The addresses are used after the loop, so `checkCases()` must hand out a list that lasts and
  // not a temporary one.
  for (const CheckCase& c : actiontest::checkCases()) cases.push_back(&c);
  home.writeSettings(cases, "itemcodeunique=\"0\"");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  QStringList expected;
  for (const CheckCase& c : actiontest::checkCases()) {
    for (const QString& line : c.lines) {
      // The cases carry HOME where the message shows a path in the test's folder. The flow name is
      // added as the group, so a line of the flow Stylesheet ends in ". Group : Stylesheet."
      expected << QString(line).replace(QStringLiteral("HOME"), home.folder()) + QStringLiteral(". Group : ") +
                      QLatin1String(c.flow) + u'.';
    }
  }
  // The log is read anew on each call, and one reading has to hold all the lines.
  const auto logged = [&] {
    const QString log = home.userLog();
    return std::all_of(expected.begin(), expected.end(), [&](const QString& line) { return log.contains(line); });
  };
  // This does not end the test on failure, so that the loop after it can name each line that is
  // missing.
  EXPECT_TRUE(eventually(logged));
  for (const QString& line : expected) EXPECT_TRUE(home.userLog().contains(line)) << line.toStdString();
  // Nothing was processed.
  home.drop(QStringLiteral("held.pdf"), "held");
  // An empty "out" folder could also mean that no pass had run yet. The gate's trace shows that
  // processing was really held back.
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("ConfigurationGate: processing waits")));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  ServiceHome::stop(vandrel);
}

// Follows an empty file through three stages: reported and left alone, passed over in silence
// while another file is moved, and taken as soon as it has content.
TEST(ActionService, AnEmptyFileIsNamedOnceAndTakenOnceItHasContent) {
  ServiceHome home;
  home.writeSettings({&passFlow});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("empty.pdf"), QByteArray());
  const QString line =
      QStringLiteral("File %1/in-Pass/empty.pdf is empty: it stays in the hot folder until it has content").arg(home.folder());
  EXPECT_TRUE(home.userLogShows(line)) << home.userLog().toStdString();
  // Later passes take other files and say nothing more of it.
  home.drop(QStringLiteral("later.pdf"), "later");
  // The whole list is compared, so the test also fails if the empty file is moved along with
  // later.pdf.
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))) == QStringList{"later.pdf"}; }));
  // By now a further pass has taken later.pdf from the same folder, so a count of 1 means the
  // report was not repeated.
  EXPECT_EQ(home.userLog().count(line), 1);
  EXPECT_EQ(filesIn(home.path(QStringLiteral("in-Pass"))), QStringList{"empty.pdf"});
  testsupport::writeFile(home.path(QStringLiteral("in-Pass/empty.pdf")), "written");
  // The size becomes 2 when empty.pdf joins later.pdf, which is still in "out".
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).size() == 2; }));
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("out/empty.pdf"))), "written");
  ServiceHome::stop(vandrel);
}

// The font library's index, as the last scan left it, is read at start.
TEST(ActionService, TheFontLibraryIndexIsReadAtStart) {
  ServiceHome home;
  home.writeSettings({&passFlow});
  QDir().mkpath(home.path(QStringLiteral("DB files")));
  // The index must be in place before the process starts. It lists two fonts, the number the trace
  // has to report.
  testsupport::writeFile(home.path(QStringLiteral("DB files/fontlist.dat")),
                         "000002\nArial-BoldMT\t/fonts/arialbd.ttf\tArial Bold\t1\n"
                         "TimesNewRomanPSMT\t/fonts/times.ttf\tTimes New Roman\t1\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("CFontlist::load list contains 2 entries")));
  ServiceHome::stop(vandrel);
}

// Starts with three broken actions beside a sound flow, proves that a file waits through several
// passes, then creates the needed files while the process runs and expects the waiting file to
// move without being dropped again.
TEST(ActionService, ActionsMendedFromOutsideStartProcessingWithoutARestart) {
  ServiceHome home;
  // Both paths lie in the test's folder and name files that are created only later in the test, so
  // both actions are broken at start.
  const CheckCase outside{"Outside", actiontest::noProjectCode, "",
                          "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/convert-it\" destinationfolderid=\"1\"/>"
                          "<action type=\"Convert\" converttype=\"12\" filepath=\"HOME/watermark.pdf\" "
                          "destinationfolderid=\"1\"/>",
                          {}};
  const CheckCase* stylesheet = nullptr;
  for (const CheckCase& c : actiontest::checkCases()) {
    if (qstrcmp(c.flow, "Stylesheet") == 0) stylesheet = &c;
  }
  // `writeSettings` is given this pointer next, so a renamed check case must stop the test here.
  ASSERT_NE(stylesheet, nullptr);
  home.writeSettings({&passFlow, &outside, stylesheet});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(eventually([&] {
    return home.userLog().contains(QStringLiteral("Could not open external stylesheet. Action : XML to Quorvane. Group : "
                                                  "Stylesheet."));
  }));
  home.drop(QStringLiteral("held.pdf"), "held");
  // Two more passes find the configuration still broken; the file waits.
  const qsizetype waits = home.trace().count(QStringLiteral("ConfigurationGate: processing waits"));
  ASSERT_TRUE(eventually([&] { return home.trace().count(QStringLiteral("ConfigurationGate: processing waits")) >= waits + 2; }));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("in-Pass"))).contains(QStringLiteral("held.pdf")));
  // Several passes have found the same fault by now, yet the message stands in the log once.
  EXPECT_EQ(home.userLog().count(QStringLiteral("Could not open external stylesheet")), 1);

  // These files are the whole repair: the settings are not touched and the process is not told, so
  // it has to find them by checking again.
  testsupport::writeFile(home.path(QStringLiteral("style.xsl")),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><out/></xsl:template></xsl:stylesheet>");
  testsupport::writeFile(home.path(QStringLiteral("convert-it")), "#!/bin/sh\n");
  testsupport::writeFile(home.path(QStringLiteral("watermark.pdf")), "%PDF-1.4\n");
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).contains(QStringLiteral("held.pdf")); }));
  ServiceHome::stop(vandrel);
}

// One fake plays both the server and the SMS gateway. The test moves a file, then checks the
// notification file, the two text messages recorded by the fake, and the finished list.
TEST(ActionService, AFinishedFileWritesItsNotificationAndItsSmsReachesTheGateway) {
  // The fake has to run before the settings are written, because its port goes into both
  // Vandrel.XML and Vandrel.ini.
  testsupport::PeerProcess fake(QStringLiteral("quorvane_fake.py"));
  ServiceHome home;
  // The numbers are parted by a semicolon and followed by a stray comma, which must give two
  // messages and not a third, empty one. `$filename` includes the extension: job.pdf gives the
  // file job.pdf.W and the message "job.pdf done".
  const CheckCase notifying{"Pass", actiontest::noProjectCode, "",
                            "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" notificationfolderid=\"2\" "
                            "notificationfilename=\"$filename.W\" enablesmsnotification=\"1\" smsto=\"+4511;+4522,\" "
                            "smsmessage=\"$filename done\"/>",
                            {}};
  const QString smsPassword = QStringLiteral("sms&secret");
  home.writeSettings({&notifying}, "hostname=\"127.0.0.1\" port=\"" + QByteArray::number(fake.port()) +
                                       "\" quorvanefolder=\"/vandrel/\" alertsmsusername=\"smsuser\" alertsmspasswordc2=\"" +
                                       encodePassword(smsPassword).toLatin1() + "\"");
  // Queued SMS go out between passes: passes must leave room for that.
  const QString settingsPath = home.path(QStringLiteral("Vandrel.XML"));
  // The replacement works only while `ServiceHome` writes exactly `pollinterval="100"`. With
  // another text it changes nothing and the passes stay close together.
  testsupport::writeFile(settingsPath, testsupport::readFile(settingsPath).replace("pollinterval=\"100\"", "pollinterval=\"2000\""));
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")),
                         "[Settings]\nsmsgatewayhost=127.0.0.1\nsmsgatewayport=" + QByteArray::number(fake.port()) + "\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("job.pdf"), "job");
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).contains(QStringLiteral("job.pdf")); }));
  EXPECT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("notify/job.pdf.W"))); }));
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("notify/job.pdf.W"))), QByteArray("W"));

  QuorvaneEndpoint endpoint;
  endpoint.hostname = QStringLiteral("127.0.0.1");
  endpoint.port = std::uint16_t(fake.port());
  // Each call fetches the fake's record of requests again and keeps those with a "to" in the
  // query, which sets the messages apart from the other requests. A reply that is not JSON gives
  // an empty list, so the caller simply tries again.
  const auto sms = [&] {
    QList<QJsonObject> found;
    CVandrelInternetSession session(QStringLiteral("test"), endpoint);
    for (const QJsonValue& value : QJsonDocument::fromJson(session.get(QStringLiteral("/__requests")).body).array()) {
      const QJsonObject query = value.toObject()[QStringLiteral("query")].toObject();
      if (query.contains(QStringLiteral("to"))) found << query;
    }
    return found;
  };
  ASSERT_TRUE(eventually([&] { return sms().size() == 2; })) << sms().size();
  const QList<QJsonObject> sent = sms();
  // The messages must go out in the order in which the numbers stand in `smsto`.
  EXPECT_EQ(sent[0][QStringLiteral("to")].toString(), QStringLiteral("+4511"));
  EXPECT_EQ(sent[1][QStringLiteral("to")].toString(), QStringLiteral("+4522"));
  EXPECT_EQ(sent[0][QStringLiteral("message")].toString(), QStringLiteral("job.pdf done"));
  EXPECT_EQ(sent[0][QStringLiteral("username")].toString(), QStringLiteral("smsuser"));
  // The finished list names the action and its target.
  EXPECT_TRUE(eventually([&] {
    return testsupport::readFile(home.path(QStringLiteral("finished.log")))
        .contains(("Move to\t" + home.path(QStringLiteral("out/"))).toUtf8());
  }));
  ServiceHome::stop(vandrel);
}

}  // namespace
