// Downloads from servers outside are capped while they arrive: the upgrade's
// zip at the size the server announced and at a limit, its version text and
// the FTP proxy test's version.txt at a small limit. Against a real FTP server
// (pyftpdlib) that may announce a size other than the file's.
#include "engine/support/UpgradeDownload.h"
#include "engine/upload/FtpProxyTest.h"
#include "model/xml/ProxyType.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A size of 0 leaves the option out and the server reports the real size; other values, -1
// included, are passed on as they are.
QStringList peerOptions(const QTemporaryDir& root, int announcedSize) {
  QStringList options{QStringLiteral("--root"), root.path()};
  if (announcedSize != 0) options << QStringLiteral("--announce-size") << QString::number(announcedSize);
  return options;
}

TEST(DownloadCaps, TheUpgradeStopsAtTheAnnouncedSizeOrTheLimit) {
  // The zip holds 3,000,000 bytes in each row. An announced 1000 stops it at 1000 although the
  // limit is higher; without a size the limit of 100,000 stops it; a true size above the limit
  // gets a message of its own that names both numbers. The last row keeps the default zip limit,
  // so the 65536 there is a separate cap on the version text.
  const struct {
    const char* name;
    int announced;  // 0: the true size, -1: no SIZE
    qsizetype versionBytes;
    std::uint64_t limit;
    const char* error;
  } cases[] = {
      {"more than announced", 1000, 0, UpgradeDownload::defaultMaxDownloadBytes,
       "vandrel.zip is larger than 1000 bytes and was refused"},
      {"no size, more than the limit", -1, 0, 100'000, "vandrel.zip is larger than 100000 bytes and was refused"},
      {"announced beyond the limit", 0, 0, 100'000,
       "The new version (vandrel.zip) is 3000000 bytes, more than the 100000 bytes accepted"},
      {"a version text beyond its limit", 0, 100'000, UpgradeDownload::defaultMaxDownloadBytes,
       "quorvaneversion.txt is larger than 65536 bytes and was refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root, program;
    // A versionBytes of 0 stands for the normal text "2", which differs from the "1" given to the
    // setup below and lets the run go on to the zip.
    testsupport::writeFile(root.filePath(QStringLiteral("quorvaneversion.txt")),
                           c.versionBytes ? QByteArray(c.versionBytes, '2') : QByteArray("2\n"));
    testsupport::writeFile(root.filePath(QStringLiteral("vandrel.zip")), QByteArray(3'000'000, 'z'));
    // The served files are written before the server starts, and the server is declared after its
    // folder so that it is destroyed first.
    testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), peerOptions(root, c.announced));
    SupportFtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.port();
    account.user = QStringLiteral("vandrel");
    account.password = QStringLiteral("secret");
    QStringList lines;
    UpgradeDownload::Setup setup{account, program.path(), QStringLiteral("1"), {}};
    setup.maxDownloadBytes = c.limit;
    UpgradeDownload upgrade(setup, {[&](const QString& line) { lines << line; }, {}, {}});
    // A refused download gives an empty result; the reason is found only in the last reported
    // line, checked below.
    EXPECT_TRUE(upgrade.run().isEmpty());
    // This must be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("Error : "))) << lines.back().toStdString();
    EXPECT_TRUE(lines.back().contains(QString::fromUtf8(c.error))) << lines.back().toStdString();
    // In the first two rows the refusal comes while data is arriving, so this also checks that no
    // partial zip stays behind.
    EXPECT_FALSE(QFile::exists(program.filePath(QStringLiteral("vandrel_upgrade/vandrel.zip"))));
  }
}

TEST(DownloadCaps, TheFtpProxyTestReadsASmallVersionFileOnly) {
  // "4.2" is 3 bytes, one more than the 2 announced in the second row. In the third row the server
  // reports the true 100,000 bytes, yet the cap stays at 65536: a large announced size does not
  // raise it.
  const struct {
    const char* name;
    int announced;
    QByteArray content;
    const char* result;
  } cases[] = {
      {"a version text", 0, "4.2", "No Error"},
      {"more than announced", 2, "4.2", "error : Error downloading version.txt is larger than 2 bytes and was refused"},
      {"beyond the limit", 0, QByteArray(100'000, 'v'),
       "error : Error downloading version.txt is larger than 65536 bytes and was refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root, program;
    testsupport::writeFile(root.filePath(QStringLiteral("version.txt")), c.content);
    testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), peerOptions(root, c.announced));
    const FtpProxyTestServer account{QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("vandrel"),
                                     QStringLiteral("secret")};
    const QString result =
        runFtpProxyTest(account, proxyType(QStringLiteral("ftp"), true), {}, program.path(), {});
    EXPECT_EQ(result, QString::fromUtf8(c.result));
    const QString kept = program.filePath(QStringLiteral("version.txt"));
    // The first letter of the expected result decides: "No Error" must leave the file in the
    // program folder, "error : ..." must not. A new row has to keep to these two beginnings.
    EXPECT_EQ(QFile::exists(kept), *c.result == 'N');
    if (QFile::exists(kept)) {
      EXPECT_EQ(testsupport::readFile(kept), c.content);
    }
  }
}

}  // namespace
