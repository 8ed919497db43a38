// The real program in service mode on the demo configuration: files dropped
// into the hot folder reach the target, a stop saves, a broken settings file
// falls back to its backup, and a hard kill loses no file.
#include "support/FakeSocketComponent.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/xattr.h>

using testsupport::VandrelProcess;
using testsupport::eventually;
using testsupport::filesIn;

namespace {

using testsupport::serviceArguments;

// A program folder with the demo configuration of ./run.sh.
class DemoHome {
 public:
  DemoHome() {
    const testsupport::ProgramRun setup =
        testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {home_.path()});
    EXPECT_EQ(setup.exitCode, 0) << setup.errors.toStdString();
  }

  QString path(const QString& name) const { return home_.filePath(name); }
  QString in() const { return path(QStringLiteral("demo/In")); }
  QString out() const { return path(QStringLiteral("demo/Out")); }
  QString failed() const { return path(QStringLiteral("demo/Failed")); }
  const QString& folder() const { return folderPath_; }

  // Files appear whole: written beside the hot folder, then renamed into it.
  void drop(const QString& name, const QByteArray& content) const {
    const QString staging = path(QStringLiteral("staging"));
    QDir().mkpath(staging);
    testsupport::writeFile(staging + QLatin1Char('/') + name, content);
    ASSERT_TRUE(QFile::rename(staging + QLatin1Char('/') + name, in() + QLatin1Char('/') + name));
  }

 private:
  QTemporaryDir home_;
  QString folderPath_ = home_.path();
};

QByteArray contentOf(int number) { return QByteArray("file ") + QByteArray::number(number) + QByteArray(300, 'x'); }

bool hasHashAttribute(const QString& path) {
  return ::getxattr(QFile::encodeName(path).constData(), "user.VandrelHash", nullptr, 0) >= 0;
}

}  // namespace

TEST(ServiceRun, DemoConfigurationMovesDroppedFilesAndSavesOnSigterm) {
  DemoHome home;
  // A custom metadata field that the action refers to survives the load and the save.
  const QString settings = home.path(QStringLiteral("Vandrel.XML"));
  QByteArray configuration = testsupport::readFile(settings);
  configuration.replace("<templatelist>", "<custommetadatas>\n<custommeta id=\"2001\" data=\"Order &amp; Co\"/>\n"
                                          "</custommetadatas>\n<templatelist>");
  configuration.replace("overwrite=\"1\"", "overwrite=\"1\" metaids=\"2001\"");
  testsupport::writeFile(settings, configuration);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  for (int i = 0; i < 3; ++i) home.drop(QStringLiteral("job%1.pdf").arg(i), contentOf(i));

  ASSERT_TRUE(eventually([&] { return filesIn(home.out()).size() == 3; })) << filesIn(home.out()).join(u' ').toStdString();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(testsupport::readFile(home.out() + QStringLiteral("/job%1.pdf").arg(i)), contentOf(i));
  }
  EXPECT_TRUE(filesIn(home.in()).isEmpty());
  EXPECT_TRUE(eventually([&] {
    return testsupport::readFile(home.path(QStringLiteral("finished.log"))).count("job") == 3;
  }));

  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  const QString trace = QString::fromUtf8(testsupport::readFile(home.path(QStringLiteral("debugLog.txt"))));
  EXPECT_TRUE(trace.contains(QStringLiteral("savesettings start")));
  EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("DB files/files.xml"))));
  EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("DB files/stat.dat"))));
  // The save wrote the flow it ran back in the program's own form.
  const QByteArray saved = testsupport::readFile(settings);
  EXPECT_TRUE(saved.contains("displaynam=\"Move to Out\""));
  EXPECT_TRUE(saved.contains("<custommetadatas>\n<custommeta id=\"2001\" data=\"Order &amp; Co\"/>\n</custommetadatas>"))
      << saved.toStdString();
  EXPECT_TRUE(saved.contains("metaids=\"2001\""));
}

// The -noads switch of the command line reaches the delivery of the actions:
// without it a delivered file carries its hash attribute, with it none.
TEST(ServiceRun, NoadsLeavesTheHashAttributeOffDeliveredFiles) {
  for (const bool noads : {false, true}) {
    DemoHome home;
    // A copy to Out (the copy engine writes the attribute), then a move by
    // rename to Done (the attribute follows the known md5).
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("demo/Done"))));
    const QString settings = home.path(QStringLiteral("Vandrel.XML"));
    QByteArray configuration = testsupport::readFile(settings);
    configuration.replace("move=\"1\" destinationfolderid=\"2\" overwrite=\"1\"/>",
                          "move=\"0\" destinationfolderid=\"2\" overwrite=\"1\"/>\n<action displaynam=\"Move to "
                          "Done\" type=\"MoveCopyFolder\" priority=\"1\" move=\"1\" destinationfolderid=\"3\" "
                          "overwrite=\"1\"/>");
    configuration.replace("</folders>\n<groups>", "<folder id=\"3\" name=\"" + home.path(QStringLiteral("demo/Done/")).toUtf8() +
                                                     "\"/>\n</folders>\n<groups>");
    configuration.replace("</folders></group>", "<folder orgid=\"3\"><templates>\n</templates>\n</folder>\n</folders></group>");
    testsupport::writeFile(settings, configuration);
    QStringList arguments = serviceArguments;
    if (noads) arguments << QStringLiteral("-noads");
    VandrelProcess vandrel(home.folder(), arguments);
    ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
    home.drop(QStringLiteral("job.pdf"), contentOf(1));
    const QStringList deliveries{home.out() + QStringLiteral("/job.pdf"), home.path(QStringLiteral("demo/Done/job.pdf"))};
    // Wait for both deliveries: a slow run can show the log line first.
    ASSERT_TRUE(eventually([&] {
      return testsupport::readFile(home.path(QStringLiteral("finished.log"))).contains("job.pdf") &&
             std::all_of(deliveries.begin(), deliveries.end(), [](const QString& file) { return QFileInfo::exists(file); });
    }));
    for (const QString& delivered : deliveries) {
      EXPECT_EQ(testsupport::readFile(delivered), contentOf(1));
      EXPECT_EQ(hasHashAttribute(delivered), !noads) << delivered.toStdString() << (noads ? " -noads" : "");
    }
    vandrel.terminate();
    EXPECT_EQ(vandrel.waitForExit(), 0);
  }
}

// The fail-folder limits of the settings reach the clean-up of the fail
// folders at the scheduler's passes: past "failmaxage" days a file goes, a
// newer one stays.
TEST(ServiceRun, FailFoldersAreCleanedUpToTheFailMaxAge) {
  DemoHome home;
  const QString settings = home.path(QStringLiteral("Vandrel.XML"));
  testsupport::writeFile(settings, testsupport::readFile(settings).replace("<vandrel type=\"vandrel_setup\"",
                                                                           "<vandrel type=\"vandrel_setup\" failmaxage=\"2\""));
  const QString old = home.failed() + QStringLiteral("/old.pdf");
  const QString recent = home.failed() + QStringLiteral("/recent.pdf");
  testsupport::writeFile(old, contentOf(1));
  testsupport::writeFile(recent, contentOf(2));
  QFile aged(old);
  ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
  ASSERT_TRUE(aged.setFileTime(QDateTime::currentDateTime().addDays(-5), QFileDevice::FileModificationTime));
  aged.close();

  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  EXPECT_TRUE(eventually([&] { return !QFile::exists(old); })) << "older than failmaxage";
  EXPECT_TRUE(QFile::exists(recent));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

// Before a copy into a target folder that nothing empties, the folder is
// cleaned up to its own limits, and a backup made by overwrite mode 3 is
// followed by the clean-up of ".VandrelBackup" with "backupmaxage".
TEST(ServiceRun, ATargetFolderAndItsBackupFolderAreCleanedUpAtADelivery) {
  DemoHome home;
  const QString settings = home.path(QStringLiteral("Vandrel.XML"));
  QByteArray configuration = testsupport::readFile(settings);
  const QByteArray outFolder = "name=\"" + home.out().toUtf8() + "/\"";
  ASSERT_TRUE(configuration.contains(outFolder));
  configuration.replace(outFolder, outFolder + " maxage=\"2\"");
  configuration.replace("overwrite=\"1\"", "overwrite=\"3\"");
  configuration.replace("<vandrel type=\"vandrel_setup\"", "<vandrel type=\"vandrel_setup\" backupmaxage=\"2\"");
  testsupport::writeFile(settings, configuration);
  const QString backups = home.out() + QStringLiteral("/.VandrelBackup");
  ASSERT_TRUE(QDir().mkpath(backups));
  const auto place = [](const QString& path, int daysOld) {
    testsupport::writeFile(path, contentOf(daysOld));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-daysOld), QFileDevice::FileModificationTime));
  };
  place(home.out() + QStringLiteral("/old.pdf"), 5);
  place(home.out() + QStringLiteral("/recent.pdf"), 1);
  place(home.out() + QStringLiteral("/job.pdf"), 0);
  place(backups + QStringLiteral("/stale.pdf"), 5);

  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  home.drop(QStringLiteral("job.pdf"), contentOf(9));
  ASSERT_TRUE(eventually([&] { return testsupport::readFile(home.out() + QStringLiteral("/job.pdf")) == contentOf(9); }))
      << testsupport::readFile(home.path(QStringLiteral("Vandrel.log"))).toStdString();
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  EXPECT_FALSE(QFile::exists(home.out() + QStringLiteral("/old.pdf"))) << "older than the folder's maxage";
  EXPECT_TRUE(QFile::exists(home.out() + QStringLiteral("/recent.pdf")));
  EXPECT_FALSE(QFile::exists(backups + QStringLiteral("/stale.pdf"))) << "older than backupmaxage";
  // The job.pdf that was there is kept as a time-stamped backup.
  const QStringList kept = QDir(backups).entryList(QDir::Files);
  ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
  EXPECT_EQ(testsupport::readFile(backups + u'/' + kept.first()), contentOf(0));
}

TEST(ServiceRun, AFileWrittenByAppendsArrivesWholeInTheDemo) {
  DemoHome home;
  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  // A writer that opens, appends a line and closes, every 300 ms.
  const QString target = home.in() + QStringLiteral("/growing.txt");
  QByteArray written;
  for (int line = 0; line < 10; ++line) {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray text = "line " + QByteArray::number(line) + '\n';
    file.write(text);
    written += text;
    file.close();
    QThread::msleep(300);
  }
  const QString delivered = home.out() + QStringLiteral("/growing.txt");
  ASSERT_TRUE(eventually([&] { return filesIn(home.in()).isEmpty() && QFile::exists(delivered); }));
  EXPECT_EQ(testsupport::readFile(delivered), written);
  EXPECT_TRUE(eventually([&] { return testsupport::readFile(home.path(QStringLiteral("finished.log"))).count("growing.txt") >= 1; }));
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("finished.log"))).count("growing.txt"), 1) << "taken once";
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

// A folder's `maxtempsize` holds back new files only while the files in work
// fill it: files that left free their room again at the next pass.
TEST(ServiceRun, AFolderWithATempLimitKeepsTakingFilesAsOthersLeave) {
  DemoHome home;
  // Intake counts the bytes it copies; a temporary folder on another file
  // system makes it copy instead of renaming.
  QTemporaryDir otherVolume(QStringLiteral("/dev/shm/vandrel-temp-XXXXXX"));
  if (!otherVolume.isValid()) GTEST_SKIP() << "no /dev/shm";
  const QString settings = home.path(QStringLiteral("Vandrel.XML"));
  QByteArray configuration = testsupport::readFile(settings);
  configuration.replace("checkchange=\"2\"/>", "checkchange=\"0\" maxtempsize=\"1000\"/>");
  configuration.replace(home.path(QStringLiteral("TEMP/")).toUtf8(), otherVolume.path().toUtf8() + '/');
  ASSERT_TRUE(configuration.contains(otherVolume.path().toUtf8()));
  testsupport::writeFile(settings, configuration);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  // Together far beyond the limit, one at a time always below it.
  for (int i = 0; i < 5; ++i) {
    home.drop(QStringLiteral("limited%1.pdf").arg(i), contentOf(i));
    ASSERT_TRUE(eventually([&] { return QFile::exists(home.out() + QStringLiteral("/limited%1.pdf").arg(i)); }))
        << "file " << i << " was not taken in";
  }
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

// A start of the socket link that reaches neither the component nor its
// URL is reported as Quorvane error 8 in the user log.
TEST(ServiceRun, ASocketLinkThatReachesNoComponentReportsQuorvaneError8) {
  DemoHome home;
  // Ports nothing listens on (privileged, so no test peer takes them).
  const QString settings = home.path(QStringLiteral("Vandrel.XML"));
  const QByteArray link = " enablesocket=\"1\" server=\"127.0.0.1\" serverhttpport=\"1\" listenport=\"2\" "
                          "comurl=\"/vandrelcom\"";
  testsupport::writeFile(settings, testsupport::readFile(settings).replace("<vandrel type=\"vandrel_setup\"",
                                                                           "<vandrel type=\"vandrel_setup\"" + link));
  VandrelProcess vandrel(home.folder(), serviceArguments + QStringList{QStringLiteral("-uploadtodll")});
  EXPECT_TRUE(eventually([&] {
    return testsupport::readFile(home.path(QStringLiteral("Vandrel.log"))).contains("Quorvane error 8: No connction to VandrelCom.dll");
  })) << testsupport::readFile(home.path(QStringLiteral("Vandrel.log"))).toStdString();
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("CSocketClient::start : CInternetException")));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

TEST(ServiceRun, BrokenSettingsFileFallsBackToTheBackupAndKeepsADatedCopy) {
  DemoHome home;
  const QString settings = home.path(QStringLiteral("Vandrel.XML"));
  ASSERT_TRUE(QFile::rename(settings, home.path(QStringLiteral("VandrelOld.XML"))));
  testsupport::writeFile(settings, "<?xml version=\"1.0\"?>\n<vandrel type=\"vandrel_setup\"><folders><folder id=");

  VandrelProcess vandrel(home.folder(), serviceArguments, VandrelProcess::Output::captured);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  const QString trace = QString::fromUtf8(testsupport::readFile(home.path(QStringLiteral("debugLog.txt"))));
  EXPECT_TRUE(trace.contains(QStringLiteral("Vandrel.xml is invalid, a copy has been saved to")));
  const QStringList copies = QDir(home.folder()).entryList({QStringLiteral("Vandrel??_??_??_??_??_????.XML")});
  ASSERT_EQ(copies.size(), 1);
  // Told where someone can act on it: standard error and the user log, with
  // the dated copy, the parse error with its line, and what happens next.
  // The file by its own name; the fault and what happens next on lines of their own.
  const QString told = QStringLiteral("Vandrel.XML is invalid, a copy has been saved to %1").arg(home.path(copies.front()));
  ASSERT_TRUE(eventually([&] { return !vandrel.errors().isEmpty(); }, 5'000));
  const QString errors = QString::fromLocal8Bit(vandrel.errors());
  const QString userLog = QString::fromUtf8(testsupport::readFile(home.path(QStringLiteral("Vandrel.log"))));
  for (const QString& where : {errors, userLog}) {
    EXPECT_TRUE(where.contains(told)) << where.toStdString();
    EXPECT_TRUE(where.contains(QStringLiteral(" line 2 "))) << where.toStdString();
    EXPECT_TRUE(where.contains(QStringLiteral("Vandrel runs on the backup VandrelOld.XML; the next save writes it over "
                                              "Vandrel.XML"))) << where.toStdString();
    const QStringList lines = where.split(u'\n');
    const auto faultLine = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(told); });
    ASSERT_NE(faultLine, lines.end());
    EXPECT_FALSE(faultLine->contains(QStringLiteral("runs on the backup"))) << faultLine->toStdString();
  }
  EXPECT_TRUE(testsupport::readFile(home.path(copies.front())).startsWith("<?xml version=\"1.0\"?>\n<vandrel"));

  // The flow of the backup runs.
  home.drop(QStringLiteral("after.pdf"), contentOf(1));
  EXPECT_TRUE(eventually([&] { return filesIn(home.out()).contains(QStringLiteral("after.pdf")); }));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  // The save replaced the broken file with the settings that were used.
  EXPECT_TRUE(testsupport::readFile(settings).contains("Move to Out"));
}

TEST(ServiceRun, AConfigurationWithErrorsProcessesNothingUntilItIsMended) {
  DemoHome home;
  ASSERT_TRUE(QDir(home.out()).removeRecursively());
  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CPolling")));
  home.drop(QStringLiteral("held.pdf"), contentOf(7));
  const QString userLog = home.path(QStringLiteral("Vandrel.log"));
  ASSERT_TRUE(eventually([&] {
    return testsupport::readFile(userLog).contains("Missing Folder : " + home.out().toUtf8() + '/');
  }));
  // Several passes later the file still waits in its hot folder, and the message was logged once.
  const QString trace = home.path(QStringLiteral("debugLog.txt"));
  ASSERT_TRUE(eventually([&] {
    return testsupport::readFile(trace).count("ConfigurationGate: processing waits, the configuration has errors") >= 5;
  }));
  EXPECT_TRUE(filesIn(home.in()).contains(QStringLiteral("held.pdf")));
  EXPECT_EQ(testsupport::readFile(userLog).count("Missing Folder"), 1);
  EXPECT_EQ(testsupport::readFile(userLog).count("Processing is held until the configuration errors above are mended"), 1);

  ASSERT_TRUE(QDir().mkpath(home.out()));
  EXPECT_TRUE(eventually([&] { return filesIn(home.out()).contains(QStringLiteral("held.pdf")); }));
  EXPECT_TRUE(testsupport::readFile(userLog).contains("The configuration has no errors any more: processing resumes"));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

TEST(ServiceRun, HardKillDuringABurstLosesNoFileAndDeliversEachOnce) {
  constexpr int fileCount = 1000;
  DemoHome home;
  auto vandrel = std::make_unique<VandrelProcess>(home.folder(), serviceArguments);
  ASSERT_TRUE(vandrel->waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  for (int i = 0; i < fileCount; ++i) home.drop(QStringLiteral("burst%1.pdf").arg(i, 4, 10, QLatin1Char('0')), contentOf(i));

  // Killed while files are in the hot folder, in the temporary folder and in the target.
  ASSERT_TRUE(eventually([&] { return filesIn(home.out()).size() >= 50; }));
  vandrel->kill();
  vandrel->waitForExit(10'000);
  vandrel.reset();

  VandrelProcess restarted(home.folder(), serviceArguments);
  EXPECT_TRUE(eventually([&] { return filesIn(home.out()).size() >= fileCount && filesIn(home.in()).isEmpty(); },
                         120'000))
      << filesIn(home.out()).size() << " delivered, " << filesIn(home.in()).size() << " still in the hot folder";
  restarted.terminate();
  EXPECT_EQ(restarted.waitForExit(), 0);

  const QStringList delivered = filesIn(home.out());
  EXPECT_EQ(delivered.size(), fileCount) << "no file delivered twice under another name";
  for (int i = 0; i < fileCount; ++i) {
    const QString name = QStringLiteral("burst%1.pdf").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(testsupport::readFile(home.out() + QLatin1Char('/') + name), contentOf(i)) << name.toStdString();
  }
  EXPECT_TRUE(filesIn(home.failed()).isEmpty()) << filesIn(home.failed()).join(u' ').toStdString();
  // No copy is left behind in the temporary folder.
  QStringList leftovers;
  for (const QString& dated : QDir(home.path(QStringLiteral("TEMP"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    leftovers += filesIn(home.path(QStringLiteral("TEMP/") + dated));
  }
  EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u' ').toStdString();
}

TEST(ServiceRun, TheSocketLinkAnswersTheComponentAndItsSettingsAreSaved) {
  DemoHome home;
  const testsupport::ProgramFolder scratch;
  QJsonArray requests;
  // The last one is read after its attribute values are repaired (a raw "&" and "<").
  for (const char* xml : {"<information/>", "<file md5=\"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\" action=\"download\"/>",
                          "<file md5=\"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\" action=\"download\" filename=\"A & B <1>.pdf\"/>"}) {
    requests.append(QJsonObject{{QStringLiteral("xml"), QLatin1String(xml)}});
  }
  testsupport::FakeSocketComponent component(
      scratch, QJsonArray{QJsonObject{{QStringLiteral("mode"), QStringLiteral("whole")}, {QStringLiteral("requests"), requests}}});
  const QString settings = home.path(QStringLiteral("Vandrel.XML"));
  QByteArray configuration = testsupport::readFile(settings);
  const QByteArray link = " enablesocket=\"1\" server=\"127.0.0.1\" serverhttpport=\"1\" listenport=\"" +
                          component.port().toLatin1() + "\" comurl=\"/vandrelcom\"";
  configuration.replace("<vandrel type=\"vandrel_setup\"", "<vandrel type=\"vandrel_setup\"" + link);
  testsupport::writeFile(settings, configuration);

  VandrelProcess vandrel(home.folder(), serviceArguments + QStringList{QStringLiteral("-uploadtodll")});
  const QJsonObject result = component.result();
  const QJsonArray replies = result[QStringLiteral("replies")].toArray();
  ASSERT_EQ(replies.size(), 3);
  const QByteArray information = QByteArray::fromHex(replies[0].toObject()[QStringLiteral("data")].toString().toLatin1());
  EXPECT_TRUE(information.startsWith("<comdll>Vandrel build ")) << information.toStdString();
  EXPECT_TRUE(information.contains("<guid>")) << information.toStdString();
  for (const int repaired : {1, 2}) {
    EXPECT_EQ(QByteArray::fromHex(replies[repaired].toObject()[QStringLiteral("data")].toString().toLatin1()),
              QByteArray("<comdll><error code=\"100\">Vandrel does not have a file with this md5</error></comdll>"))
        << repaired;
  }
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("CSocketClient::start Client socket connected and listening  to 127.0.0.1")));

  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  EXPECT_TRUE(testsupport::readFile(settings).contains(link)) << testsupport::readFile(settings).toStdString();
}
