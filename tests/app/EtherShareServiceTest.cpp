// The "EtherShare" folder option in the real program: a file taken from an
// FTP hot folder brings its resource file from ".rsrc" along, and its upload
// into another FTP folder puts the same resource file into that folder's
// ".rsrc".
#include "platform/streams/EtherShare.h"
#include "support/FtpFlowSettings.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::eventually;

// Writes a flow of two FTP folders on the same server. The action's destinationfolderid 2 is the
// second entry of flow.folders, so the order of that list matters. Both folders carry the same
// macinfoconvert value, one for fetching the resource file and one for delivering it.
void writeEtherShareSettings(const QString& home, int port) {
  testsupport::FtpFlowSettings flow;
  flow.pollInterval = 200;
  flow.templateAttributes = "extension=\"*.eps\" nopccheck=\"1\" pnall=\"1\"";
  flow.folders = {testsupport::localFtpFolder(port, "/in/", "macinfoconvert=\"2\""),
                  testsupport::localFtpFolder(port, "/out/", "macinfoconvert=\"2\"")};
  flow.actions = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\"/>";
  testsupport::writeFile(home + QStringLiteral("/Vandrel.XML"), testsupport::ftpFlowSettingsFile(home, flow));
}

}  // namespace

TEST(EtherShareService, TheResourceFileTravelsWithItsFileFromFtpFolderToFtpFolder) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString server = home.filePath(QStringLiteral("server"));
  // Only the input side gets a .rsrc folder; the one under out has to come into being during the
  // upload.
  for (const char* folder : {"server/in/.rsrc", "server/out", "Failed"}) {
    ASSERT_TRUE(QDir().mkpath(home.filePath(QLatin1String(folder))));
  }
  // The header is built from 32 bytes of Finder information, 8 characters and 24 filler bytes. The
  // random bytes after it would show a shifted or altered fork.
  const QByteArray resourceFile = platform::streams::etherShareHeader(QByteArray("EPSFART5") + QByteArray(24, '\x04')) +
                                  testsupport::randomBytes(20'000, 3);
  // The resource file is written before its data file, and both before the server starts, so
  // whoever finds art.eps finds its companion too.
  testsupport::writeFile(server + QStringLiteral("/in/.rsrc/art.eps"), resourceFile);
  testsupport::writeFile(server + QStringLiteral("/in/art.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");

  // The server comes first because the settings need its port, and the settings must exist before
  // the program reads them.
  testsupport::PeerProcess ftp(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), server});
  writeEtherShareSettings(home.path(), ftp.port());
  testsupport::VandrelProcess vandrel(home.path(), testsupport::serviceArguments);
  const QString uploaded = server + QStringLiteral("/out/.rsrc/art.eps");
  // Waits for the full size, not for the file to appear, so a half-finished upload is not
  // compared. On failure the program's log is printed.
  ASSERT_TRUE(eventually([&] { return testsupport::readFile(uploaded).size() == resourceFile.size(); }, 60'000))
      << testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log"))).toStdString();
  EXPECT_EQ(testsupport::readFile(uploaded), resourceFile);
  EXPECT_EQ(testsupport::readFile(server + QStringLiteral("/out/art.eps")), QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n"));
  EXPECT_TRUE(QDir(home.filePath(QStringLiteral("Failed"))).isEmpty());
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}
