// Settings applied to a running engine while files flow: FTP downloads, FTP
// uploads and local moves go on, every file arrives whole, and after each
// apply every part of the engine holds a record of that one commit. Each
// record is swapped whole and a worker takes one per job, so no job reads a
// setting half changed (scripts/sanitize tsan runs this with the workers'
// reads checked).
#include "actions/ActionFactory.h"
#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "engine/EngineServices.h"
#include "engine/startup/EngineSettings.h"
#include "engine/startup/VandrelEngine.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/IniProfile.h"
#include "support/FtpFlowSettings.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::eventually;
using testsupport::filesIn;

// FTP /in/ -> upload to FTP /out/, and LocalIn/ -> Out/.
QByteArray settingsText(const QString& home, int port) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<vandrel type=\"vandrel_setup\" defaultfailfolder=\"HOME/Failed/\" tempfolder=\"HOME/TEMP/\" "
      "pollinterval=\"200\" remotepollinterval=\"200\">\n"
      "<templatelist>\n<template name=\"Files\" id=\"1\" extension=\"*.pdf\" nopccheck=\"1\" pnall=\"1\"/>\n"
      "</templatelist>\n<folders>\n"
      "<folder id=\"1\" " + testsupport::localFtpFolder(port, "/in/", "mirror=\"0\"") + "/>\n"
      "<folder id=\"2\" " + testsupport::localFtpFolder(port, "/out/") + "/>\n"
      "<folder id=\"3\" name=\"HOME/LocalIn/\"/>\n<folder id=\"4\" name=\"HOME/Out/\"/>\n</folders>\n"
      "<groups>\n<group id=\"1\" name=\"Flow\" active=\"1\"><folders>\n"
      "<folder orgid=\"1\"><templates>\n<template orgid=\"1\" failfolder=\"HOME/Failed/\">\n<actions>\n"
      "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\"/>\n"
      "</actions>\n</template>\n</templates>\n</folder>\n<folder orgid=\"2\"/>\n"
      "<folder orgid=\"3\"><templates>\n<template orgid=\"1\" failfolder=\"HOME/Failed/\">\n<actions>\n"
      "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"4\" overwrite=\"1\"/>\n"
      "</actions>\n</template>\n</templates>\n</folder>\n<folder orgid=\"4\"/>\n"
      "</folders></group>\n</groups>\n</vandrel>\n";
  return xml.replace("HOME", home.toUtf8());
}

// Whole files only: written beside the folder, then renamed into it.
void place(const QString& folder, const QString& name, const QByteArray& content) {
  const QString aside = folder + QStringLiteral("/../") + name + QStringLiteral(".part");
  testsupport::writeFile(aside, content);
  ASSERT_TRUE(QFile::rename(aside, folder + u'/' + name));
}

// The settings of commit `round`: each value names the round, so a record
// built from two commits would show two rounds.
void editRound(RootSettings& settings, int round) {
  settings.ftprollback = unsigned(1000 + round);
  settings.remotepollinterval = 200 + round;
  settings.discaccesstime = 100 + round;
  settings.uploadthreads = 1;
  settings.minretries = unsigned(10 + round);
}

TEST(SettingsApply, SettingsAppliedWhileFilesFlowReachEveryPartWholeAndNoFileIsLost) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString serverIn = home.filePath(QStringLiteral("server/in"));
  const QString serverOut = home.filePath(QStringLiteral("server/out"));
  const QString localIn = home.filePath(QStringLiteral("LocalIn"));
  const QString out = home.filePath(QStringLiteral("Out"));
  for (const QString& folder : {serverIn, serverOut, localIn, out, home.filePath(QStringLiteral("Failed"))}) {
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"),
                                  {QStringLiteral("--root"), home.filePath(QStringLiteral("server"))});
  testsupport::writeFile(home.filePath(QStringLiteral("Vandrel.XML")), settingsText(home.path(), server.port()));

  platform::IniProfile profile(home.filePath(QStringLiteral("Vandrel.ini")));
  VandrelEngine engine(ProgramPaths::forFolder(home.path(), home.filePath(QStringLiteral("vandrel"))),
                       CommandLineSwitches{}, profile,
                       EngineIdentity{QStringLiteral("0,1,0,1 test"), QStringLiteral("host"), QStringLiteral("user")});
  actions::installActionReader(engine.services().settingsFile.hooks());
  ASSERT_TRUE(engine.load());
  ASSERT_TRUE(engine.startProcessing());

  SettingsFile& file = engine.services().settingsFile;
  constexpr int files = 12;
  for (int round = 1; round <= files; ++round) {
    const QString name = QStringLiteral("job%1.pdf").arg(round);
    place(serverIn, name, testsupport::randomBytes(50'000 + round * 1000, quint32(round)));
    place(localIn, name, testsupport::randomBytes(20'000 + round, quint32(100 + round)));
    // The window's commit and apply, while the files of this and the rounds
    // before are listed, downloaded, uploaded and moved.
    editRound(file.draft(), round);
    file.commitSettings();
    engine.applySettings();
    const std::shared_ptr<const UploadSettings> upload = engine.uploadSettings();
    const std::shared_ptr<const DownloadSettings> download = engine.downloadSettings();
    ASSERT_TRUE(upload && download);
    EXPECT_EQ(upload->ftp.rollback, std::uint64_t(1000 + round));
    EXPECT_EQ(download->ftp.rollback, std::uint64_t(1000 + round));
    EXPECT_EQ(download->remotePollInterval, std::uint32_t(200 + round));
    EXPECT_EQ(download->discAccessTime, std::uint32_t(100 + round));
    EXPECT_EQ(engine.services().flowModel.processingSettings().minRetries, std::uint32_t(10 + round));
    EXPECT_EQ(file.snapshot()->ftprollback, unsigned(1000 + round)) << "the published snapshot is the commit";
  }

  // The server shows a file from the start of its STOR: arrived means whole.
  const auto arrived = [&] {
    for (int round = 1; round <= files; ++round) {
      const QString name = QStringLiteral("/job%1.pdf").arg(round);
      if (QFileInfo(serverOut + name).size() != 50'000 + round * 1000 || !QFileInfo::exists(out + name)) return false;
    }
    return true;
  };
  EXPECT_TRUE(eventually(arrived, 60'000)) << filesIn(serverOut).join(u' ').toStdString() << " | "
                                           << filesIn(out).join(u' ').toStdString() << "\n"
                                           << testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log")))
                                                  .toStdString();
  for (int round = 1; round <= files; ++round) {
    const QString name = QStringLiteral("/job%1.pdf").arg(round);
    EXPECT_EQ(testsupport::readFile(serverOut + name), testsupport::randomBytes(50'000 + round * 1000, quint32(round)))
        << name.toStdString();
    EXPECT_EQ(testsupport::readFile(out + name), testsupport::randomBytes(20'000 + round, quint32(100 + round)))
        << name.toStdString();
  }
  EXPECT_TRUE(filesIn(home.filePath(QStringLiteral("Failed"))).isEmpty());
  engine.stopProcessing();
  engine.freeModel();
}

}  // namespace
