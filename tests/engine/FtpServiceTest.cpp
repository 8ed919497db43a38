// The FTP hot folders and uploads of the real `vandrel -service` against
// Debian's vsftpd: names in Windows-1252, files the server refuses, a server
// that is down, and hard kills in the middle of transfers.
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using testsupport::eventually;

bool haveVsftpd() { return QFile::exists(QStringLiteral("/usr/sbin/vsftpd")); }

QByteArray md5(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

// Every file below `folder` (relative names, raw bytes as the disk holds them).
std::map<QByteArray, QByteArray> contentsBelow(const QString& folder) {
  std::map<QByteArray, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[QFile::encodeName(QDir(folder).relativeFilePath(path))] = testsupport::readFile(path);
  }
  return files;
}

// A program folder with the user guide's FTP example on vsftpd: FTP folder
// "orders" is fetched into the local "orders", the local "proofs" are
// uploaded into FTP folder "proofs" (overwrite rule `proofRule`).
class FtpService : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveVsftpd()) GTEST_SKIP() << "vsftpd is not installed";
    for (const char* folder : {"ftp/orders", "ftp/proofs", "orders", "proofs", "fail", "temp", "vsftpd"}) {
      QDir().mkpath(path(QLatin1String(folder)));
    }
  }

  QString path(const QString& name) const { return home_.file(name); }
  QString userLog() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("Vandrel.log")))); }

  void startServer(int maxRate = 0) {
    server_ = std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("vsftpd_peer.py"),
        QStringList{QStringLiteral("--folder"), path(QStringLiteral("vsftpd")), QStringLiteral("--root"),
                    path(QStringLiteral("ftp")), QStringLiteral("--max-rate"), QString::number(maxRate),
                    QStringLiteral("--deny"), QStringLiteral("*locked*")});
  }

  void writeSettings(int proofRule = 1, int port = 0) const {
    // vsftpd's anonymous login starts in its root; without a chroot the
    // folders are named from there.
    const QString server = QStringLiteral("ftphostname=\"127.0.0.1\" ftpusername=\"anonymous\" ftppassword=\"eA==\" "
                                          "ftpport=\"%1\" passiveftp=\"1\" ftpbusy=\"100\"")
                               .arg(port != 0 ? port : server_->port());
    const QString root = home_.path();
    QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup" hostname="" minretries="10" retrytime="300000" failtime="1440" defaultfailfolder="ROOT/fail/" tempfolder="ROOT/temp/" remotepollinterval="300" pollinterval="200">
<templatelist>
<template name="PDF files" id="1" extension="*.PDF" nopccheck="1" pnall="1"/>
</templatelist>
<folders>
<folder id="1" name="orders/" ftpfolder="orders/" SERVER/>
<folder id="2" name="ROOT/orders/"/>
<folder id="3" name="ROOT/proofs/"/>
<folder id="4" name="proofs/" ftpfolder="proofs/" SERVER/>
</folders>
<groups>
<group id="1" name="Customer FTP" active="1"><folders>
<folder orgid="1"><templates>
<template orgid="1" failfolder="ROOT/fail/">
<actions>
<action displaynam="Fetch orders" type="MoveCopyFolder" move="1" destinationfolderid="2" overwrite="5"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="2"/>
<folder orgid="3"><templates>
<template orgid="1" failfolder="ROOT/fail/">
<actions>
<action displaynam="Upload proofs" type="MoveCopyFolder" move="1" destinationfolderid="4" overwrite="RULE"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="4"/>
</folders></group>
</groups>
</vandrel>
)");
    xml.replace(QStringLiteral("ROOT"), root).replace(QStringLiteral("SERVER"), server);
    xml.replace(QStringLiteral("RULE"), QString::number(proofRule));
    testsupport::writeFile(path(QStringLiteral("Vandrel.XML")), xml.toUtf8());
  }

  // A file the server offers, under a name of raw bytes.
  void offer(const QByteArray& name, const QByteArray& content) const {
    const QByteArray file = offered(name);
    std::FILE* stream = std::fopen(file.constData(), "wb");
    ASSERT_NE(stream, nullptr) << file.toStdString();
    std::fwrite(content.constData(), 1, static_cast<std::size_t>(content.size()), stream);
    std::fclose(stream);
  }
  QByteArray offered(const QByteArray& name) const { return QFile::encodeName(path(QStringLiteral("ftp/orders/"))) + name; }

  // A file dropped whole into the local proofs folder.
  void dropProof(const QString& name, const QByteArray& content) const {
    const QString staged = path(QStringLiteral("staged-") + name);
    testsupport::writeFile(staged, content);
    ASSERT_TRUE(QFile::rename(staged, path(QStringLiteral("proofs/")) + name));
  }

  testsupport::ProgramFolder home_;
  std::unique_ptr<testsupport::PeerProcess> server_;
};

// A name in Windows-1252 (or CP850) on a server without UTF8 is fetched and
// delivered under its characters (in UTF-8 here), with the delivery mode; a file the
// server refuses is reported once, not at every pass.
TEST_F(FtpService, AWindows1252NameIsFetchedAndARefusedFileIsReportedOnce) {
  startServer();
  writeSettings();
  const QByteArray content = "%PDF-1.4 caf\xC3\xA9 order\n%%EOF\n";
  offer("caf\xE9.pdf", content);
  offer("locked.pdf", "%PDF-1.4 locked\n%%EOF\n");
  testsupport::VandrelProcess vandrel(home_.path(), testsupport::serviceArguments);

  // CP850 from Windows' own FTP client: "\x81" is its "\u00FC", a byte Windows-1252 leaves unassigned.
  offer("Gr\x81\xE1" "e.pdf", content);
  const QString delivered = path(QStringLiteral("orders/caf\u00E9.pdf"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(delivered); }, 30'000)) << userLog().toStdString();
  ASSERT_TRUE(eventually([&] { return QFile::exists(path(QStringLiteral("orders/Gr\u0081\u00E1e.pdf"))); }, 30'000))
      << userLog().toStdString();
  EXPECT_NE(::access(offered("Gr\x81\xE1" "e.pdf").constData(), F_OK), 0) << "taken off the server";
  EXPECT_EQ(testsupport::readFile(delivered), content);
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(delivered).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u) << "the delivery mode";
  EXPECT_NE(::access(offered("caf\xE9.pdf").constData(), F_OK), 0) << "taken off the server";

  const QString refusal = QStringLiteral("file locked.pdf from orders/ cannot be downloaded, the server refuses it");
  ASSERT_TRUE(eventually([&] { return userLog().contains(refusal); }, 30'000)) << userLog().toStdString();
  // Five more passes (a connection each) go by without another line.
  const QString trace = path(QStringLiteral("debugLog.txt"));
  const auto connects = [&] { return QString::fromUtf8(testsupport::readFile(trace)).count(QStringLiteral("ftp connected")); };
  const qsizetype before = connects();
  ASSERT_TRUE(eventually([&] { return connects() >= before + 5; }, 30'000));
  EXPECT_EQ(userLog().count(refusal), 1) << userLog().toStdString();
  EXPECT_FALSE(userLog().contains(QStringLiteral("was not downloaded complety"))) << userLog().toStdString();
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

// A server that is down: the error says why, quotes no reply of an earlier
// session, and is logged once while it lasts.
TEST_F(FtpService, AServerThatIsDownIsReportedOnceWithoutAStaleReply) {
  startServer();
  const int port = server_->port();
  writeSettings(1, port);
  offer("first.pdf", "%PDF-1.4 first\n%%EOF\n");
  testsupport::VandrelProcess vandrel(home_.path(), testsupport::serviceArguments);
  ASSERT_TRUE(eventually([&] { return QFile::exists(path(QStringLiteral("orders/first.pdf"))); }, 30'000))
      << userLog().toStdString();
  server_.reset();
  const QString failure = QStringLiteral("Could not connect to FTP server orders/");
  ASSERT_TRUE(eventually([&] { return userLog().contains(failure); }, 30'000)) << userLog().toStdString();
  const QString trace = path(QStringLiteral("debugLog.txt"));
  const auto failedConnects = [&] {
    return QString::fromUtf8(testsupport::readFile(trace)).count(QStringLiteral("ftp error 2 connect to"));
  };
  const qsizetype before = failedConnects();
  ASSERT_TRUE(eventually([&] { return failedConnects() >= before + 4; }, 30'000));
  const QStringList lines = userLog().split(u'\n').filter(failure);
  EXPECT_EQ(lines.size(), 1) << userLog().toStdString();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_FALSE(lines.front().contains(QStringLiteral("Goodbye"))) << lines.front().toStdString();
  EXPECT_TRUE(lines.front().contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << lines.front().toStdString();
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

// Bytes of the transfers so far: what stands on the server's proofs folder,
// in the temporary folder and in the local orders folder.
qint64 bytesBelow(const QString& folder) {
  qint64 total = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

// Hard kills at random moments in the middle of uploads (rule 5: a second
// copy would get "-001") and downloads, on a server throttled to 2 MB/s, then
// a clean run: every file arrives exactly once and whole on both sides, and
// no partial or temporary file is left.
TEST_F(FtpService, HardKillsInTheMiddleOfTransfersLoseAndDoubleNothing) {
  startServer(2'000'000);
  writeSettings(5);
  QRandomGenerator random(86);
  std::map<QByteArray, QByteArray> proofs, orders;
  for (int i = 0; i < 12; ++i) {
    const QByteArray proof = testsupport::randomBytes(600'000 + random.bounded(600'000), random.generate());
    const QByteArray order = testsupport::randomBytes(600'000 + random.bounded(600'000), random.generate());
    const QString proofName = QStringLiteral("proof-%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
    const QByteArray orderName = QStringLiteral("order-%1.pdf").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    proofs["proofs/" + proofName.toUtf8()] = proof;
    orders[orderName] = order;
    dropProof(proofName, proof);
    offer(orderName, order);
  }
  const auto progress = [&] {
    return bytesBelow(path(QStringLiteral("ftp/proofs"))) + bytesBelow(path(QStringLiteral("temp"))) +
           bytesBelow(path(QStringLiteral("orders")));
  };

  int kills = 0;
  for (; kills < 14; ++kills) {
    testsupport::VandrelProcess vandrel(home_.path(), testsupport::serviceArguments);
    // A kill at a random point of the transfers: after some more bytes moved.
    const qint64 from = progress();
    const qint64 step = 100'000 + random.bounded(700'000);
    const bool moved = eventually([&] { return progress() >= from + step; }, 20'000, 5);
    vandrel.kill();
    vandrel.waitForExit();
    if (!moved) break;
  }
  EXPECT_GE(kills, 10) << "the transfers ended before ten kills";

  testsupport::VandrelProcess vandrel(home_.path(), testsupport::serviceArguments);
  const auto done = [&] {
    return contentsBelow(path(QStringLiteral("orders"))) == orders &&
           QDir(path(QStringLiteral("ftp/orders"))).isEmpty() && QDir(path(QStringLiteral("proofs"))).isEmpty() &&
           contentsBelow(path(QStringLiteral("ftp/proofs"))).size() >= proofs.size() &&
           std::all_of(proofs.begin(), proofs.end(), [&](const auto& p) {
             return QFileInfo(path(QStringLiteral("ftp/")) + QString::fromUtf8(p.first)).size() == p.second.size();
           });
  };
  EXPECT_TRUE(eventually(done, 60'000)) << userLog().toStdString();
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);

  // Exactly once and whole, by content.
  std::map<QByteArray, QByteArray> uploaded;
  for (const auto& [name, content] : contentsBelow(path(QStringLiteral("ftp/proofs")))) uploaded["proofs/" + name] = content;
  QStringList names;
  for (const auto& entry : uploaded) names << QString::fromUtf8(entry.first);
  EXPECT_EQ(uploaded.size(), proofs.size()) << names.join(u' ').toStdString() << "\n" << userLog().toStdString();
  for (const auto& [name, content] : proofs) {
    EXPECT_EQ(md5(uploaded[name]), md5(content)) << name.toStdString();
  }
  const std::map<QByteArray, QByteArray> fetched = contentsBelow(path(QStringLiteral("orders")));
  EXPECT_EQ(fetched.size(), orders.size());
  for (const auto& [name, content] : orders) {
    const auto found = fetched.find(name);
    ASSERT_NE(found, fetched.end()) << name.toStdString();
    EXPECT_EQ(md5(found->second), md5(content)) << name.toStdString();
  }
  // Nothing half done or temporary is left, nothing failed.
  EXPECT_TRUE(contentsBelow(path(QStringLiteral("temp"))).empty());
  EXPECT_TRUE(contentsBelow(path(QStringLiteral("fail"))).empty());
  EXPECT_TRUE(contentsBelow(path(QStringLiteral("ftp/orders"))).empty());
  for (const auto& [name, content] : contentsBelow(home_.path())) {
    EXPECT_FALSE(name.endsWith(".vdtmp")) << name.toStdString();
  }
}

}  // namespace
