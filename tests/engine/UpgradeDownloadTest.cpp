// The upgrade check and download against a real FTP server (pyftpdlib): the
// same version downloads nothing, a download is kept only when its SHA-256
// matches the checksum file, and nothing is ever unpacked.
#include "engine/support/UpgradeDownload.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The four cases run against one server and one program folder, so each pass differs only in the
// version it claims to have and in the checksum file it is given. The outcome is read from three
// places that must agree: the last status line, the returned path and the file on disk.
TEST(UpgradeDownload, DownloadsOnlyANewerVersionAndKeepsItOnlyWhenItsChecksumMatches) {
  QTemporaryDir root, program;
  // 50,000 bytes plus the three of "end" make 50,003, the size that the status line of the kept
  // case must name.
  const QByteArray zip = QByteArray(50'000, 'z') + "end";
  // Just the first line is the version; "more" after the line break must not disturb the
  // comparison, nor turn up in the status line.
  testsupport::writeFile(root.filePath(QStringLiteral("quorvaneversion.txt")), "0,1,0,2 Dec 16 2026 05:00:00\r\nmore\r\n");
  testsupport::writeFile(root.filePath(QStringLiteral("vandrel.zip")), zip);
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), root.path()});
  const QString good = program.filePath(QStringLiteral("good.sha256"));
  // The hex digest is followed by two spaces and the file name, the layout sha256sum writes, so
  // the reader has to pick the digest out of the line.
  testsupport::writeFile(good, QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex() + "  vandrel.zip\n");
  const QString bad = program.filePath(QStringLiteral("bad.sha256"));
  // 64 hex digits have the right form for a SHA-256, so this case fails on the comparison and not
  // on reading the file.
  testsupport::writeFile(bad, QByteArray(64, 'a') + "\n");
  const QString downloaded = program.filePath(QStringLiteral("vandrel_upgrade/vandrel.zip"));
  struct Case {
    const char* version;
    QString checksumFile;
    bool kept;
    const char* lastLine;  // the start of the last status line
  };
  // The first case differs from the server's text only in "DEC" against "Dec" and still counts as
  // the same version. The other three claim 0,1,0,1 and go on to the download, where the checksum
  // file decides; an empty path means the zip can't be checked and is dropped.
  const Case cases[] = {
      {"0,1,0,2 DEC 16 2026 05:00:00", good, false, "No new version found on Quorvane server"},
      {"0,1,0,1 Dec 1 2026 10:00:00", bad, false, "Error : The SHA-256 of the download does not match"},
      {"0,1,0,1 Dec 1 2026 10:00:00", {}, false, "Error : The download could not be checked"},
      {"0,1,0,1 Dec 1 2026 10:00:00", good, true, "The download is verified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Without this a zip kept by an earlier pass could be mistaken for the result of this one.
    QFile::remove(downloaded);
    QStringList lines;
    int percent = 0;
    SupportFtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.port();
    account.user = QStringLiteral("vandrel");
    account.password = QStringLiteral("secret");
    // The callbacks are, in order, the status line, the percentage and the finish. run() does the
    // work before it returns, so the finish callback can stay empty here.
    UpgradeDownload upgrade({account, program.path(), QString::fromUtf8(c.version), c.checksumFile},
                            {[&](const QString& line) { lines << line; }, [&](int done) { percent = done; }, {}});
    const QString file = upgrade.run();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().startsWith(QString::fromUtf8(c.lastLine))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(QFile::exists(downloaded), c.kept);
    // The returned path is empty whenever the download was not kept, so a caller can use it
    // without looking at the status lines.
    EXPECT_EQ(file, c.kept ? downloaded : QString());
    if (c.kept) {
      EXPECT_EQ(testsupport::readFile(downloaded), zip);
      EXPECT_EQ(percent, 100);
      EXPECT_TRUE(lines.contains(QStringLiteral("Downloading new version 0,1,0,2 Dec 16 2026 05:00:00, file size 50003")));
      EXPECT_TRUE(lines.back().contains(downloaded));
    }
    // Nothing is unpacked: the upgrade folder holds the version text and at most the zip.
    EXPECT_LE(QDir(program.filePath(QStringLiteral("vandrel_upgrade"))).entryList(QDir::Files).size(), 2);
  }
}

// The server sends slowly, so that stop() arrives while most of the 2,000,000 bytes are still to
// come. No checksum file is needed, since the download doesn't get as far as the check.
TEST(UpgradeDownload, StoppingDuringTheDownloadLeavesNoFile) {
  QTemporaryDir root, program;
  testsupport::writeFile(root.filePath(QStringLiteral("quorvaneversion.txt")), "2\n");
  testsupport::writeFile(root.filePath(QStringLiteral("vandrel.zip")), QByteArray(2'000'000, 'z'));
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"),
                                  {QStringLiteral("--root"), root.path(), QStringLiteral("--slow"), QStringLiteral("50000")});
  SupportFtpAccount account;
  account.host = QStringLiteral("127.0.0.1");
  account.port = server.port();
  account.user = QStringLiteral("vandrel");
  account.password = QStringLiteral("secret");
  // Starting at -1 tells a first report of 0 percent from no report at all. Both values are atomic
  // because start() returns while the download runs on.
  std::atomic<int> percent = -1;
  std::atomic<bool> finished = false;
  UpgradeDownload upgrade({account, program.path(), QStringLiteral("1"), {}},
                          {{}, [&](int done) { percent = done; }, [&](const QString&) { finished = true; }});
  upgrade.start();
  ASSERT_TRUE(testsupport::eventually([&] { return percent >= 0; }));
  upgrade.stop();
  // Read straight after stop(), without waiting: the finish callback must have run by the time
  // stop() returns.
  EXPECT_TRUE(finished);
  EXPECT_LT(percent, 100);
  EXPECT_FALSE(QFile::exists(program.filePath(QStringLiteral("vandrel_upgrade/vandrel.zip"))));
}

// The account is default-built and no server is started: run() has to give up on the empty account
// itself, with one error line and an empty path.
TEST(UpgradeDownload, WithoutAnAccountNothingIsAsked) {
  QTemporaryDir program;
  QStringList lines;
  UpgradeDownload upgrade({{}, program.path(), QStringLiteral("1"), {}}, {[&](const QString& line) { lines << line; }, {}, {}});
  EXPECT_TRUE(upgrade.run().isEmpty());
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Error : No upgrade account is set"))) << lines.front().toStdString();
}

}  // namespace
