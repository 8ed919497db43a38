// Files the real program delivers into a hot folder that mirrors (normal
// mirror): the folder's own flow records them as handled instead of taking
// them in as new arrivals, across a restart too, while files others put
// there are still taken. Once into a local folder (a move), once into an
// FTP folder on a local server (an upload).
#include "CheckCases.h"
#include "ServiceHome.h"

#include "support/FtpFlowSettings.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

// The flow "Deliver" (folder 4) moves its files into the hot folder of the
// flow "Mirrored" (folder 5, normal mirror), which copies its files to "out".
const CheckCase deliver{"Deliver", actiontest::noProjectCode, {},
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"5\"/>", {}};
const CheckCase mirrored{"Mirrored", actiontest::noProjectCode, "mirror=\"1\"",
                         "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};

TEST(MirrorWriteService, AFileMovedIntoANormalMirrorIsHandledThereNotTakenAgain) {
  ServiceHome home;
  home.writeSettings({&deliver, &mirrored});
  const QString out = home.path(QStringLiteral("out"));
  const QString target = home.path(QStringLiteral("in-Mirrored"));
  {
    VandrelProcess vandrel(home.folder(), serviceArguments);
    home.drop(QStringLiteral("delivered.pdf"), "%PDF-delivered", "Deliver");
    ASSERT_TRUE(eventually([&] { return filesIn(target).contains(QStringLiteral("delivered.pdf")); }))
        << home.userLog().toStdString();
    // Files that arrive later are taken: the passes that saw the delivered
    // one are over when they are through.
    home.drop(QStringLiteral("own.pdf"), "%PDF-own", "Mirrored");
    ASSERT_TRUE(eventually([&] { return filesIn(out).contains(QStringLiteral("own.pdf")); })) << home.userLog().toStdString();
    home.drop(QStringLiteral("later.pdf"), "%PDF-later", "Mirrored");
    ASSERT_TRUE(eventually([&] { return filesIn(out).contains(QStringLiteral("later.pdf")); }))
        << home.userLog().toStdString();
    EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("later.pdf"), QStringLiteral("own.pdf")}))
        << home.trace().right(4000).toStdString();
    ServiceHome::stop(vandrel);
  }
  // The folder's database keeps the delivered file as handled.
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("after.pdf"), "%PDF-after", "Mirrored");
  ASSERT_TRUE(eventually([&] { return filesIn(out).contains(QStringLiteral("after.pdf")); })) << home.userLog().toStdString();
  EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("after.pdf"), QStringLiteral("later.pdf"), QStringLiteral("own.pdf")}));
  EXPECT_EQ(testsupport::readFile(target + QStringLiteral("/delivered.pdf")), QByteArray("%PDF-delivered"));
  ServiceHome::stop(vandrel);
}

TEST(MirrorWriteService, AFileUploadedIntoAMirroredFtpHotFolderIsHandledThereNotDownloaded) {
  ServiceHome home;
  home.writeSettings({&deliver, &mirrored});
  const QString serverIn = home.path(QStringLiteral("server/in"));
  ASSERT_TRUE(QDir().mkpath(serverIn));
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), home.path(QStringLiteral("server"))});
  // The flow "Mirrored" reads the FTP folder /in/ instead of a local one.
  QByteArray xml = testsupport::readFile(home.path(QStringLiteral("Vandrel.XML")));
  const QByteArray local = "name=\"" + home.path(QStringLiteral("in-Mirrored/")).toUtf8() + "\"";
  ASSERT_TRUE(xml.contains(local));
  xml.replace(local, testsupport::localFtpFolder(server.port(), "/in/"));
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.XML")), xml);
  const QString out = home.path(QStringLiteral("out"));

  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("uploaded.pdf"), "%PDF-uploaded", "Deliver");
  ASSERT_TRUE(eventually([&] { return filesIn(serverIn).contains(QStringLiteral("uploaded.pdf")); }))
      << home.userLog().toStdString();
  // Placed on the server whole, as another program would.
  for (const char* name : {"placed.pdf", "later.pdf"}) {
    const QString staged = home.path(QStringLiteral("staging/") + QLatin1String(name));
    testsupport::writeFile(staged, QByteArray("%PDF-") + name);
    ASSERT_TRUE(QFile::rename(staged, serverIn + u'/' + QLatin1String(name)));
    ASSERT_TRUE(eventually([&] { return filesIn(out).contains(QLatin1String(name)); })) << home.userLog().toStdString();
  }
  EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("later.pdf"), QStringLiteral("placed.pdf")}))
      << home.trace().right(4000).toStdString();
  EXPECT_EQ(testsupport::readFile(serverIn + QStringLiteral("/uploaded.pdf")), QByteArray("%PDF-uploaded"));
  ServiceHome::stop(vandrel);
}

}  // namespace
