// The real program in service mode with an FTP hot folder on a local FTP
// server: files placed on the server are downloaded, moved to a local
// target byte for byte, and deleted on the server.
#include "support/FtpFlowSettings.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using testsupport::PeerProcess;
using testsupport::VandrelProcess;
using testsupport::eventually;
using testsupport::filesIn;

namespace {

using testsupport::randomBytes;

using testsupport::serviceArguments;

// A program folder whose flow reads "/in" on the FTP server at `port` and
// moves every PDF to the local Out folder.
void writeSettings(const QString& home, int port) {
  testsupport::FtpFlowSettings flow;
  flow.templateAttributes = "extension=\"*.pdf\" nopccheck=\"1\" pnall=\"1\"";
  flow.folders = {testsupport::localFtpFolder(port, "/in/", "mirror=\"0\""), "name=\"HOME/Out/\""};
  flow.actions = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\"/>";
  testsupport::writeFile(home + QStringLiteral("/Vandrel.XML"), testsupport::ftpFlowSettingsFile(home, flow));
}

}  // namespace

TEST(FtpHotFolderService, FilesOnTheServerArriveInTheTargetAndLeaveTheServer) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString serverIn = home.filePath(QStringLiteral("server/in"));
  const QString out = home.filePath(QStringLiteral("Out"));
  for (const QString& folder : {serverIn, out, home.filePath(QStringLiteral("Failed"))}) ASSERT_TRUE(QDir().mkpath(folder));

  // Placed before the server starts, so no listing sees a half-written file.
  const QByteArray first = randomBytes(200'000, 1);
  const QByteArray second = randomBytes(3'000, 2);
  testsupport::writeFile(serverIn + QStringLiteral("/first.pdf"), first);
  testsupport::writeFile(serverIn + QStringLiteral("/second.pdf"), second);

  PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), home.filePath(QStringLiteral("server"))});
  writeSettings(home.path(), server.port());

  VandrelProcess vandrel(home.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CPolling")));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 2; }))
      << filesIn(out).join(u' ').toStdString() << "\n"
      << testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log"))).toStdString();
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/first.pdf")), first);
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/second.pdf")), second);
  EXPECT_TRUE(eventually([&] { return filesIn(serverIn).isEmpty(); })) << filesIn(serverIn).join(u' ').toStdString();
  EXPECT_TRUE(filesIn(home.filePath(QStringLiteral("Failed"))).isEmpty());

  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}
