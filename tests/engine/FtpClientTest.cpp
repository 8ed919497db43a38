/*
 * Drives FtpClient through real sessions with peer processes on this machine and compares what
 * reaches the disk with what was sent. The base fixture gives each test a temporary folder with
 * the peer's root inside it, so a test can plant a server file or inspect an upload without using
 * the protocol. Derived fixtures add a transfer mode and size, a certificate, a TLS version or a
 * peer fault. A test starts its peer first, since the client needs the peer's port, then sets up
 * the client and connects. Operations return a result, while reply code, error text, sizes and
 * listings are read from the client afterwards, so each check has to follow the call it belongs
 * to.
 */
#include "engine/ftp/FileStreams.h"
#include "engine/ftp/FtpClient.h"

#include "app/CWException.h"
#include "app/cipher/Md5Crc.h"
#include "support/ChildProcess.h"
#include "support/NameServerSandbox.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using testsupport::randomBytes;

using ftp::FtpClient;
using ftp::FtpFeature;
using ftp::FtpResult;

// Returns lower-case hex, or an empty array if the file cannot be opened. An empty file still has
// a real digest, so a missing file and an empty one do not compare equal.
QByteArray md5Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(&file);
  return hash.result().toHex();
}

class FtpClientTest : public testing::Test {
 protected:
  // The folder member is constructed before this body runs, so its path can be used here. The root
  // has to exist before a test plants files or starts a peer on it.
  FtpClientTest() { QDir().mkpath(serverRoot()); }

  QString serverRoot() const { return folder_.file(QStringLiteral("server")); }
  QString serverFile(const QString& name) const { return serverRoot() + QLatin1Char('/') + name; }
  QString localFile(const QString& name) const { return folder_.file(name); }

  // The extra arguments follow the root; the tests use them to make the peer drop, slow down or
  // refuse something, or speak TLS.
  std::unique_ptr<testsupport::PeerProcess> startServer(QStringList extra = {}) {
    return std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("ftp_peer.py"), QStringList{QStringLiteral("--root"), serverRoot()} + extra);
  }

  // Only sets values and does not connect, so a test can still replace the password, the time-outs
  // or the TLS settings before connect().
  void configure(FtpClient& client, int port, bool passive = true) {
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(port);
    client.setUsername(QStringLiteral("vandrel"));
    client.setPassword(QStringLiteral("secret"));
    client.setPassive(passive);
    client.setTimeouts({5, 10, 10});
  }

  // Debian's vsftpd serving the server root (vsftpd_peer.py, anonymous logins).
  std::unique_ptr<testsupport::PeerProcess> startVsftpd(const QStringList& extra = {}) {
    // The configuration folder lies beside the server root, not in it, so its files do not turn up
    // in the listings whose entries the tests count.
    const QString config = localFile(QStringLiteral("vsftpd"));
    QDir().mkpath(config);
    return std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("vsftpd_peer.py"), QStringList{QStringLiteral("--folder"), config, QStringLiteral("--root"), serverRoot()} + extra);
  }

  // Writes `size` random bytes to "out.bin"; returns their MD5 in hex.
  QByteArray writeOutFile(qsizetype size, quint32 seed) const {
    const QByteArray content = randomBytes(size, seed);
    testsupport::writeFile(localFile(QStringLiteral("out.bin")), content);
    return QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
  }

  // The login is replaced after configure(), which would otherwise put its own name and password
  // back.
  void configureAnonymous(FtpClient& client, int port, bool passive) {
    configure(client, port, passive);
    client.setUsername(QStringLiteral("anonymous"));
    client.setPassword(QStringLiteral("vandrel@localhost"));
  }

  // A failed assertion here ends this helper only; the calling test goes on with a client that is
  // not connected.
  void connectTo(FtpClient& client, int port, bool passive = true) {
    configure(client, port, passive);
    ASSERT_EQ(client.connect(), FtpResult::Ok) << client.lastError().toStdString();
  }

  testsupport::ProgramFolder folder_;
};

class FtpTransferTest : public FtpClientTest, public testing::WithParamInterface<std::tuple<bool, qsizetype>> {};

TEST_P(FtpTransferTest, UploadAndDownloadAreByteExact) {
  const auto [passive, size] = GetParam();
  // The size doubles as the seed, so the passive and the active run of one size send the same
  // bytes.
  const QByteArray content = randomBytes(size, static_cast<quint32>(size));
  testsupport::writeFile(localFile(QStringLiteral("out.bin")), content);
  auto server = startServer();
  FtpClient client;
  connectTo(client, server->port(), passive);

  ASSERT_EQ(client.uploadFile(localFile(QStringLiteral("out.bin")), QStringLiteral("remote.bin")), FtpResult::Ok)
      << client.lastError().toStdString();
  // The count belongs to the last transfer, so it is read before the download starts.
  EXPECT_EQ(client.bytesTransferred(), static_cast<std::uint64_t>(size));
  const QByteArray expectedMd5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
  EXPECT_EQ(md5Of(serverFile(QStringLiteral("remote.bin"))), expectedMd5);

  ASSERT_EQ(client.downloadFile(QStringLiteral("remote.bin"), localFile(QStringLiteral("back.bin"))), FtpResult::Ok)
      << client.lastError().toStdString();
  EXPECT_EQ(md5Of(localFile(QStringLiteral("back.bin"))), expectedMd5);

  // Asks the server for its own digest of the stored file, a third check that does not depend on
  // the test reading the disk.
  ASSERT_EQ(client.getMd5(QStringLiteral("remote.bin")), FtpResult::Ok);
  EXPECT_EQ(client.checksum().toLatin1(), expectedMd5);
}

// Two modes with three sizes give six cases. With size 0 the data connection carries nothing, yet
// the file must still be created at both ends, because md5Of() returns an empty array for a
// missing one.
INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpTransferTest,
                         testing::Combine(testing::Bool(), testing::Values(qsizetype{0}, qsizetype{1000}, qsizetype{24 << 20})),
                         [](const auto& testInfo) {
                           // googletest allows only letters, digits and underscores in these
                           // names. The largest case in passive mode becomes
                           // "Passive_25165824Bytes".
                           return std::string(std::get<0>(testInfo.param) ? "Passive" : "Active") + "_" +
                                  std::to_string(std::get<1>(testInfo.param)) + "Bytes";
                         });

TEST_F(FtpClientTest, StreamsHashWhatTheyMove) {
  const QByteArray content = randomBytes(3 << 20, 7);
  testsupport::writeFile(localFile(QStringLiteral("src.bin")), content);
  auto server = startServer();
  FtpClient client;
  client.setTcpWindow(64000);
  connectTo(client, server->port());

  Md5Crc uploaded;
  {
    // The source feeds the hash through a pointer, so the hash is declared outside the block. The
    // block ends the source before finish() closes the calculation.
    ftp::FileSource source(localFile(QStringLiteral("src.bin")), &uploaded);
    ASSERT_EQ(client.uploadStream(source, QStringLiteral("s.bin")), FtpResult::Ok) << client.lastError().toStdString();
  }
  uploaded.finish();
  Md5Crc downloaded;
  {
    // Here too the sink is gone, and with it its hold on the file and the hash, before finish() is
    // called.
    ftp::FileSink sink(localFile(QStringLiteral("dst.bin")), &downloaded);
    ASSERT_EQ(client.downloadStream(QStringLiteral("s.bin"), sink), FtpResult::Ok) << client.lastError().toStdString();
  }
  downloaded.finish();
  const QByteArray expectedMd5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
  // Lower case matches what QByteArray::toHex() produces for the expected value.
  const auto md5Hex = [](Md5Crc& stage) { return md5ToHex(stage.final()).toLatin1().toLower(); };
  EXPECT_EQ(md5Hex(uploaded), expectedMd5);
  EXPECT_EQ(md5Hex(downloaded), expectedMd5);
  ASSERT_EQ(client.getCrc(QStringLiteral("s.bin")), FtpResult::Ok);
  // The checksum is compared as text, so leading zeros matter: 0xab12 has to read "0000ab12".
  EXPECT_EQ(client.checksum(), QStringLiteral("%1").arg(downloaded.crc(), 8, 16, QLatin1Char('0')));
}

TEST_F(FtpClientTest, InterruptedDownloadResumesWithRest) {
  const QByteArray content = randomBytes(5 << 20, 11);
  testsupport::writeFile(serverFile(QStringLiteral("big.bin")), content);
  const QString local = localFile(QStringLiteral("big.part"));
  {
    // The peer drops the connection after 2,097,152 of the 5,242,880 bytes. The block ends this
    // peer and its client before the resuming pair starts.
    auto dropping = startServer({QStringLiteral("--drop-after"), QString::number(2 << 20)});
    FtpClient client;
    connectTo(client, dropping->port());
    EXPECT_NE(client.downloadFile(QStringLiteral("big.bin"), local), FtpResult::Ok);
    // The partial file has to stay on disk after the failure, since the resume offset is taken
    // from its size.
    EXPECT_LT(QFileInfo(local).size(), content.size());
  }
  // Resume a little before the end of what arrived, as the rollback setting asks.
  const std::uint64_t offset = static_cast<std::uint64_t>(QFileInfo(local).size()) - 30000;
  auto server = startServer();
  FtpClient client;
  connectTo(client, server->port());
  // If 2,000,000 bytes had arrived, the offset would be 1,970,000 and 3,272,880 bytes would move
  // now. The 30,000 bytes of overlap are written again at their old place; appending them instead
  // would change the digest.
  ASSERT_EQ(client.downloadFile(QStringLiteral("big.bin"), local, offset), FtpResult::Ok) << client.lastError().toStdString();
  EXPECT_EQ(client.bytesTransferred(), static_cast<std::uint64_t>(content.size()) - offset);
  EXPECT_EQ(md5Of(local), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

TEST_F(FtpClientTest, InterruptedUploadResumesAtTheServersSize) {
  const QByteArray content = randomBytes(5 << 20, 13);
  testsupport::writeFile(localFile(QStringLiteral("up.bin")), content);
  {
    auto dropping = startServer({QStringLiteral("--drop-after"), QString::number(1 << 20)});
    FtpClient client;
    // Active mode, so the interrupted upload also covers data connections opened by the server.
    connectTo(client, dropping->port(), false);
    EXPECT_NE(client.uploadFile(localFile(QStringLiteral("up.bin")), QStringLiteral("up.bin")), FtpResult::Ok);
  }
  auto server = startServer();
  FtpClient client;
  connectTo(client, server->port(), false);
  // The resume point comes from the server because bytes the client has sent may not have been
  // stored before the connection broke.
  ASSERT_EQ(client.getFileSize(QStringLiteral("up.bin")), FtpResult::Ok);
  const std::uint64_t offset = client.fileSize();
  // Both bounds matter: at 0 the second upload would be a plain one, and at the full size nothing
  // would be left to send.
  EXPECT_GT(offset, 0u);
  EXPECT_LT(offset, static_cast<std::uint64_t>(content.size()));
  ASSERT_EQ(client.uploadFile(localFile(QStringLiteral("up.bin")), QStringLiteral("up.bin"), offset), FtpResult::Ok)
      << client.lastError().toStdString();
  EXPECT_EQ(md5Of(serverFile(QStringLiteral("up.bin"))), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

TEST_F(FtpClientTest, ServerWithoutRestRefusesResume) {
  testsupport::writeFile(serverFile(QStringLiteral("a.bin")), randomBytes(1000, 1));
  auto server = startServer({QStringLiteral("--refuse-rest")});
  FtpClient client;
  connectTo(client, server->port());
  // The missing feature is known from the connect on, yet the download below still has to report
  // the server's own refusal.
  EXPECT_FALSE(client.isFeatureSupported(FtpFeature::Rest));
  // The offset of 100 is what makes the client send REST; the download without an offset further
  // down does not need it.
  EXPECT_EQ(client.downloadFile(QStringLiteral("a.bin"), localFile(QStringLiteral("a.bin")), 100), FtpResult::Refused);
  // Integer division keeps the reply class only, so any permanent refusal such as 502 passes.
  EXPECT_EQ(client.lastReplyCode() / 100, 5);
  EXPECT_TRUE(client.lastError().startsWith(QStringLiteral("REST 100: ")));
  // The connection stays usable.
  EXPECT_EQ(client.downloadFile(QStringLiteral("a.bin"), localFile(QStringLiteral("a.bin"))), FtpResult::Ok);
}

TEST_F(FtpClientTest, DiskFullIsReportedWithTheServersAnswer) {
  testsupport::writeFile(localFile(QStringLiteral("up.bin")), randomBytes(8 << 20, 3));
  // The peer's room ends after 1 MiB of the 8 MiB, so the refusal comes in the middle of the
  // upload.
  auto server = startServer({QStringLiteral("--disk-full"), QString::number(1 << 20)});
  FtpClient client;
  connectTo(client, server->port());
  EXPECT_NE(client.uploadFile(localFile(QStringLiteral("up.bin")), QStringLiteral("up.bin")), FtpResult::Ok);
  // The client has to report the server's reply and not merely that the data connection failed.
  EXPECT_EQ(client.lastReplyCode(), 452);
  EXPECT_TRUE(client.lastError().contains(QStringLiteral("452 Insufficient storage space"))) << client.lastError().toStdString();
  // The error text names the command with its argument, then a colon and the reply.
  EXPECT_TRUE(client.lastError().startsWith(QStringLiteral("STOR up.bin: 452"))) << client.lastError().toStdString();
}

TEST_F(FtpClientTest, AbortFromAnotherThreadStopsATransferPromptly) {
  testsupport::writeFile(serverFile(QStringLiteral("slow.bin")), randomBytes(16 << 20, 5));
  // 256 KB/s: the whole file would take more than a minute.
  auto server = startServer({QStringLiteral("--slow"), QString::number(256 * 1024)});
  FtpClient client;
  connectTo(client, server->port());
  const QString local = localFile(QStringLiteral("slow.bin"));
  // Waiting for the first bytes on disk makes the abort meet a running transfer. The result of the
  // wait is ignored, so abort() is called after the wait's limit in any case and the download
  // cannot run to its end.
  std::thread aborter([&client, &local] {
    // Once the transfer runs.
    testsupport::eventually([&] { return QFileInfo(local).size() > 0; }, 10'000);
    client.abort();
  });
  const auto started = std::chrono::steady_clock::now();
  const FtpResult result = client.downloadFile(QStringLiteral("slow.bin"), localFile(QStringLiteral("slow.bin")));
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // The thread uses the client and the path by reference, so it is joined before anything is
  // checked or goes out of scope.
  aborter.join();
  EXPECT_EQ(result, FtpResult::Aborted);
  // The whole file would take 64 seconds at this rate, so 15 leaves room for a slow start and
  // still shows that the abort ended the transfer.
  EXPECT_LT(elapsed, std::chrono::seconds(15));
  // A shorter file proves that the transfer was cut off and did not simply finish.
  EXPECT_LT(QFileInfo(localFile(QStringLiteral("slow.bin"))).size(), 16 << 20);
  // The next operation runs normally.
  EXPECT_EQ(client.printWorkingDirectory(), FtpResult::Ok) << client.lastError().toStdString();
}

TEST_F(FtpClientTest, FoldersFilesAndTimes) {
  testsupport::writeFile(serverFile(QStringLiteral("a.txt")), "hello");
  auto server = startServer();
  FtpClient client;
  connectTo(client, server->port());

  ASSERT_EQ(client.makeDirectory(QStringLiteral("Jobs")), FtpResult::Ok);
  ASSERT_EQ(client.changeDirectory(QStringLiteral("Jobs")), FtpResult::Ok);
  ASSERT_EQ(client.printWorkingDirectory(), FtpResult::Ok);
  EXPECT_EQ(client.currentDirectory(), QStringLiteral("/Jobs"));
  ASSERT_EQ(client.changeToParentDirectory(), FtpResult::Ok);
  ASSERT_EQ(client.printWorkingDirectory(), FtpResult::Ok);
  EXPECT_EQ(client.currentDirectory(), QStringLiteral("/"));
  // A refused change is an ordinary result; the session goes on with the commands below.
  EXPECT_EQ(client.changeDirectory(QStringLiteral("Missing")), FtpResult::Refused);
  EXPECT_EQ(client.lastReplyCode(), 550);

  // The new name has a space, so the commands that follow also show that an argument is sent and
  // read whole.
  ASSERT_EQ(client.rename(QStringLiteral("a.txt"), QStringLiteral("b file.txt")), FtpResult::Ok);
  ASSERT_EQ(client.getFileSize(QStringLiteral("b file.txt")), FtpResult::Ok);
  EXPECT_EQ(client.fileSize(), 5u);
  // The stamp is in UTC, so the comparison does not depend on the machine's time zone. The leap
  // day and the odd seconds would expose a wrong date calculation or rounding.
  const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 14, 15), Qt::UTC);
  ASSERT_EQ(client.setFileTime(QStringLiteral("b file.txt"), stamp), FtpResult::Ok) << client.lastError().toStdString();
  ASSERT_EQ(client.getFileTime(QStringLiteral("b file.txt")), FtpResult::Ok);
  EXPECT_EQ(client.fileTime(), stamp);

  ASSERT_EQ(client.readDirectory(), FtpResult::Ok);
  // Entries are looked up by name because the order of a listing is not fixed.
  std::map<QString, ftp::FtpListEntry> byName;
  for (const ftp::FtpListEntry& entry : client.listing()) byName[entry.name] = entry;
  // The count is asserted first: operator[] on the map would create an empty entry for a name that
  // is missing.
  ASSERT_EQ(byName.size(), 2u);
  EXPECT_EQ(byName[QStringLiteral("Jobs")].type, ftp::FtpListEntry::Directory);
  EXPECT_EQ(byName[QStringLiteral("b file.txt")].type, ftp::FtpListEntry::File);
  EXPECT_EQ(byName[QStringLiteral("b file.txt")].size, 5u);
  ASSERT_EQ(client.saveRawListing(localFile(QStringLiteral("listing.txt"))), FtpResult::Ok);
  EXPECT_EQ(testsupport::readFile(localFile(QStringLiteral("listing.txt"))), client.rawListing());

  ASSERT_EQ(client.deleteFile(QStringLiteral("b file.txt")), FtpResult::Ok);
  ASSERT_EQ(client.removeDirectory(QStringLiteral("Jobs")), FtpResult::Ok);
  ASSERT_EQ(client.readDirectory(), FtpResult::Ok);
  // An empty result also shows that a new listing replaces the one before it.
  EXPECT_TRUE(client.listing().empty());
}

TEST_F(FtpClientTest, FeaturesAsTheServerOffersThem) {
  auto server = startServer();
  FtpClient client;
  connectTo(client, server->port());
  for (const FtpFeature feature : {FtpFeature::Mdtm, FtpFeature::Rest, FtpFeature::Xcrc, FtpFeature::Xmd5, FtpFeature::Size}) {
    EXPECT_TRUE(client.isFeatureSupported(feature)) << static_cast<int>(feature);
  }
  // The peer does not offer MODE Z, so the request for compression below must leave the mode at
  // Normal instead of failing later in a transfer.
  EXPECT_FALSE(client.isFeatureSupported(FtpFeature::ModeZ));
  client.setTransferMode(ftp::FtpTransferMode::Compressed);
  EXPECT_EQ(client.transferMode(), ftp::FtpTransferMode::Normal);
  EXPECT_EQ(client.serverInfo().replyCode, 220);
  EXPECT_EQ(client.serverInfo().port, server->port());
}

TEST_F(FtpClientTest, ProtocolLogMasksThePassword) {
  auto server = startServer();
  QStringList lines;  // outlives the client, which logs until it is gone
  FtpClient client;
  // The callback and the log file are both set before the connect, so the login lines reach both.
  client.setLogCallback([&lines](const QString& line) { lines << line; });
  ASSERT_TRUE(client.setLogFile(localFile(QStringLiteral("ftp.log"))));
  connectTo(client, server->port());
  // Disconnecting first brings the end of the session into both logs before they are compared.
  client.disconnect();
  const QString fileLog = QString::fromUtf8(testsupport::readFile(localFile(QStringLiteral("ftp.log"))));
  // In the file each line ends with a line break, the last one too: "a" and "b" give "a\nb\n".
  EXPECT_EQ(fileLog, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  EXPECT_TRUE(lines.contains(QStringLiteral("> USER vandrel")));
  EXPECT_TRUE(lines.contains(QStringLiteral("> PASS ****")));
  EXPECT_FALSE(fileLog.contains(QStringLiteral("secret")));
  // The log must not be readable by the group or by others; the mask leaves just those two bits to
  // compare with 0.
  EXPECT_EQ(QFileInfo(localFile(QStringLiteral("ftp.log"))).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(FtpClientTest, WrongPasswordFailsTheLogin) {
  auto server = startServer();
  FtpClient client;
  configure(client, server->port());
  // Replaces the password after configure() and before connect(); the other settings stay valid,
  // so the login is the only step that can fail.
  client.setPassword(QStringLiteral("wrong"));
  EXPECT_EQ(client.connect(), FtpResult::LoginFailed);
  EXPECT_EQ(client.lastReplyCode(), 530);
  EXPECT_FALSE(client.isConnected());
  // After the failed login a command must be turned down as not connected.
  EXPECT_EQ(client.changeDirectory(QStringLiteral("x")), FtpResult::NotConnected);
}

TEST_F(FtpClientTest, NamesCannotCarryASecondCommand) {
  testsupport::writeFile(serverFile(QStringLiteral("keep.txt")), "x");
  auto server = startServer();
  FtpClient client;
  connectTo(client, server->port());
  // Sent as it stands, the line break would end the first command and make "DELE keep.txt" a
  // second one. The name must be rejected as an argument, and the working command afterwards shows
  // that commands and replies are still in step.
  EXPECT_EQ(client.deleteFile(QStringLiteral("nothing\r\nDELE keep.txt")), FtpResult::InvalidArgument);
  EXPECT_TRUE(QFile::exists(serverFile(QStringLiteral("keep.txt"))));
  EXPECT_EQ(client.printWorkingDirectory(), FtpResult::Ok);
}

TEST_F(FtpClientTest, SilentServerTimesOut) {
  // A listening socket that never answers: the greeting never comes.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind() lets the system choose a free one, which getsockname() reads back
  // below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The system completes connections for a listening socket even if nobody accepts them. The
  // client therefore gets its connection and then waits for the greeting.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  FtpClient client;
  configure(client, ntohs(address.sin_port));
  // Set after configure(), which has longer time-outs of its own.
  client.setTimeouts({1, 1, 1});
  EXPECT_EQ(client.connect(), FtpResult::Timeout);
  EXPECT_FALSE(client.isConnected());
  ::close(listener);
}

// The server's name never resolves, its name server holding the query: the
// connect ends at its time-out, and at an abort from another thread.
TEST(FtpClientNameTest, AHangingLookUpEndsAtTheTimeOutAndAtTheAbort) {
  // The body reports through its return value: an empty string means success, other text says what
  // went wrong.
  testsupport::expectSandboxPassed(testsupport::runWithNameServer([](testsupport::FakeNameServer& server) -> std::string {
    FtpClient client;
    client.setHost(QStringLiteral("ftp.vandrel.test"));
    client.setUsername(QStringLiteral("vandrel"));
    client.setTimeouts({1, 1, 1});
    if (client.connect() != FtpResult::Timeout) return "not a time-out: " + client.lastError().toStdString();
    if (!client.lastError().endsWith(QStringLiteral("cannot resolve ftp.vandrel.test: timed out"))) {
      return "time-out text: " + client.lastError().toStdString();
    }

    // Time-outs this long cannot end the second connect within the wait below, so only the abort
    // can.
    client.setTimeouts({600, 600, 600});
    // The first connect has already sent queries; just a count above this one shows that the
    // second look-up is under way.
    const int queriesBefore = server.queriesReceived();
    // The plain result is written before this flag is set and read only after the join, so it
    // needs no lock.
    std::atomic<bool> ended{false};
    FtpResult result = FtpResult::Ok;
    std::thread connecting([&] {
      result = client.connect();
      ended = true;
    });
    // Aborting before the query arrives could hit the client before its look-up has begun.
    if (testsupport::eventually([&] { return server.queriesReceived() > queriesBefore; })) client.abort();
    if (!testsupport::eventually([&] { return ended.load(); }, 2'000)) {
      // Destroying a thread that is still joinable would end the process through std::terminate(),
      // and a join could wait for the whole time-out.
      connecting.detach();  // the child's end takes it
      return "the look-up went on past the abort";
    }
    connecting.join();
    return result == FtpResult::Aborted ? "" : "not aborted: " + client.lastError().toStdString();
  }));
}

// Explicit TLS against a server whose certificate the test makes (for 127.0.0.1).
class FtpTlsTest : public FtpClientTest {
 protected:
  // A fatal assertion cannot be used in a constructor, hence SetUp(). The helper receives only the
  // folder, so the two file names set here have to be the ones it writes.
  void SetUp() override {
    cert_ = localFile(QStringLiteral("cert.pem"));
    key_ = localFile(QStringLiteral("key.pem"));
    QString error;
    ASSERT_TRUE(testsupport::makeLocalCertificate(QFileInfo(cert_).path(), &error)) << error.toStdString();
  }
  QString cert_;
  QString key_;
};

TEST_F(FtpTlsTest, TransfersArePrivateAndByteExact) {
  const QByteArray content = randomBytes(4 << 20, 17);
  testsupport::writeFile(localFile(QStringLiteral("out.bin")), content);
  auto server = startServer({QStringLiteral("--cert"), cert_, QStringLiteral("--key"), key_});
  // The same server serves both passes, and each pass uses a new client with a TLS session of its
  // own.
  for (const bool passive : {true, false}) {
    SCOPED_TRACE(passive);
    QStringList lines;  // outlives the client, which logs until it is gone
    FtpClient client;
    client.setLogCallback([&lines](const QString& line) { lines << line; });
    // Names the test's own certificate as the one to trust; without it the connect is refused, as
    // the test after this one shows.
    client.setTls(ftp::FtpTls::Explicit, {true, cert_});
    connectTo(client, server->port(), passive);
    EXPECT_TRUE(lines.contains(QStringLiteral("> AUTH TLS")));
    EXPECT_TRUE(lines.contains(QStringLiteral("> PBSZ 0")));
    // AUTH TLS covers the control connection only. PROT P is what puts the data connections under
    // TLS as well.
    EXPECT_TRUE(lines.contains(QStringLiteral("> PROT P")));
    ASSERT_EQ(client.uploadFile(localFile(QStringLiteral("out.bin")), QStringLiteral("t.bin")), FtpResult::Ok)
        << client.lastError().toStdString();
    ASSERT_EQ(client.downloadFile(QStringLiteral("t.bin"), localFile(QStringLiteral("back.bin"))), FtpResult::Ok)
        << client.lastError().toStdString();
    EXPECT_EQ(md5Of(localFile(QStringLiteral("back.bin"))), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    ASSERT_EQ(client.readDirectory(), FtpResult::Ok) << client.lastError().toStdString();
    // Both passes upload to the same name, so the count stays at 1.
    EXPECT_EQ(client.listing().size(), 1u);
  }
}

TEST_F(FtpTlsTest, UntrustedCertificateIsRefusedByDefault) {
  auto server = startServer({QStringLiteral("--cert"), cert_, QStringLiteral("--key"), key_});
  FtpClient client;
  configure(client, server->port());
  // No certificate is named here, so the default check meets one that nobody vouches for.
  client.setTls(ftp::FtpTls::Explicit);
  EXPECT_EQ(client.connect(), FtpResult::TlsFailed);
  EXPECT_TRUE(client.lastError().contains(QStringLiteral("certificate"))) << client.lastError().toStdString();
  EXPECT_FALSE(client.isConnected());
}

}  // namespace

namespace {

// Debian's vsftpd as a second real server (anonymous, uploads allowed, loopback only).
TEST_F(FtpClientTest, VsftpdTransfersAndListsByteExact) {
  // Skipping keeps a machine without this server from reporting a failure.
  if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) GTEST_SKIP() << "vsftpd is not installed";
  const auto server = startVsftpd();
  constexpr qsizetype size = 6 << 20;
  const QByteArray expectedMd5 = writeOutFile(size, 23);
  for (const bool passive : {true, false}) {
    SCOPED_TRACE(passive);
    FtpClient client;
    configureAnonymous(client, server->port(), passive);
    ASSERT_EQ(client.connect(), FtpResult::Ok) << client.lastError().toStdString();
    EXPECT_TRUE(client.serverInfo().text.contains(QStringLiteral("vsFTPd")));
    ASSERT_EQ(client.uploadFile(localFile(QStringLiteral("out.bin")), QStringLiteral("v.bin")), FtpResult::Ok)
        << client.lastError().toStdString();
    EXPECT_EQ(md5Of(serverFile(QStringLiteral("v.bin"))), expectedMd5);
    // Starts at offset 1000, so 6,290,456 of the 6,291,456 bytes move. Only the count is checked,
    // since the first 1000 bytes are not fetched by this test.
    ASSERT_EQ(client.downloadFile(QStringLiteral("v.bin"), localFile(QStringLiteral("v.part")), 1000), FtpResult::Ok)
        << client.lastError().toStdString();
    EXPECT_EQ(client.bytesTransferred(), static_cast<std::uint64_t>(size - 1000));
    ASSERT_EQ(client.readDirectory(), FtpResult::Ok) << client.lastError().toStdString();
    ASSERT_EQ(client.listing().size(), 1u);
    EXPECT_EQ(client.listing()[0].name, QStringLiteral("v.bin"));
    EXPECT_EQ(client.listing()[0].size, static_cast<std::uint64_t>(size));
    ASSERT_EQ(client.getFileSize(QStringLiteral("v.bin")), FtpResult::Ok);
    EXPECT_EQ(client.fileSize(), static_cast<std::uint64_t>(size));
    // Clears the root, so that the active pass has to create the file anew and its listing again
    // holds one entry.
    ASSERT_EQ(client.deleteFile(QStringLiteral("v.bin")), FtpResult::Ok);
  }
}

// vsftpd as shipped demands that every data connection resume the control
// connection's TLS session (require_ssl_reuse=YES): uploads and downloads
// work under TLS 1.2 and 1.3, passive and active.
class VsftpdTlsTest : public FtpTlsTest, public testing::WithParamInterface<QString> {};

TEST_P(VsftpdTlsTest, DataConnectionsResumeTheControlSession) {
  if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) GTEST_SKIP() << "vsftpd is not installed";
  // The parameter caps the TLS version of the server, which makes the client settle on the version
  // under test.
  const auto server = startVsftpd({QStringLiteral("--cert"), cert_, QStringLiteral("--key"), key_,
                                   QStringLiteral("--tls-max"), GetParam()});
  const QByteArray expectedMd5 = writeOutFile(3 << 20, 29);
  for (const bool passive : {true, false}) {
    SCOPED_TRACE(passive);
    FtpClient client;
    configureAnonymous(client, server->port(), passive);
    client.setTls(ftp::FtpTls::Explicit, {true, cert_});
    ASSERT_EQ(client.connect(), FtpResult::Ok) << client.lastError().toStdString();
    // The second round shows that later data connections can resume the session too, not just the
    // first few after the login.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(client.uploadFile(localFile(QStringLiteral("out.bin")), QStringLiteral("s.bin")), FtpResult::Ok)
          << client.lastError().toStdString();
      EXPECT_EQ(md5Of(serverFile(QStringLiteral("s.bin"))), expectedMd5);
      // Without the removal the file of an earlier round could satisfy the digest check.
      QFile::remove(localFile(QStringLiteral("back.bin")));
      ASSERT_EQ(client.downloadFile(QStringLiteral("s.bin"), localFile(QStringLiteral("back.bin"))), FtpResult::Ok)
          << client.lastError().toStdString();
      EXPECT_EQ(md5Of(localFile(QStringLiteral("back.bin"))), expectedMd5);
      ASSERT_EQ(client.readDirectory(), FtpResult::Ok) << client.lastError().toStdString();
      EXPECT_EQ(client.listing().size(), 1u);
    }
    ASSERT_EQ(client.deleteFile(QStringLiteral("s.bin")), FtpResult::Ok);
  }
}

INSTANTIATE_TEST_SUITE_P(TlsVersions, VsftpdTlsTest, testing::Values(QStringLiteral("1.2"), QStringLiteral("1.3")),
                         [](const testing::TestParamInfo<QString>& caseInfo) {
                           // Takes out the dot, which a test name must not contain: "1.2" becomes
                           // "tls12".
                           return "tls" + caseInfo.param.toStdString().replace(1, 1, "");
                         });

// A peer that closes, resets or stalls a plain or TLS connection at any
// point of a session (greeting, AUTH, a data connection's start, the middle
// of a transfer either way, QUIT) ends the operation within its time-outs,
// never the process: this test program does not ignore SIGPIPE, so a write
// that raised it would end the run.
struct PeerFault {
  const char* point;  // ftp_fault_peer.py --point
  const char* fault;  // --fault
  bool tls;
};

// The certificate is made in the inherited SetUp(), so it exists for the plain cases too, which do
// not pass it on.
class FtpPeerFaultTest : public FtpTlsTest, public testing::WithParamInterface<PeerFault> {};

TEST_P(FtpPeerFaultTest, AFaultyPeerEndsTheOperationNotTheProcess) {
  const PeerFault c = GetParam();
  QStringList arguments{QStringLiteral("--point"), QLatin1String(c.point), QStringLiteral("--fault"), QLatin1String(c.fault)};
  if (c.tls) arguments << QStringLiteral("--cert") << cert_ << QStringLiteral("--key") << key_;
  testsupport::PeerProcess server(QStringLiteral("ftp_fault_peer.py"), arguments);
  // The digest is not needed: this test looks at how the operations end, not at their content.
  writeOutFile(4 << 20, 31);
  FtpClient client;
  configure(client, server.port());
  // A stalling peer sends nothing more, so the time-out is what ends the wait. Short values keep
  // those cases quick.
  client.setTimeouts({2, 2, 2});
  if (c.tls) client.setTls(ftp::FtpTls::Explicit, {true, cert_});
  // As a std::string the comparisons below look at the text; on the plain pointers they would
  // compare addresses.
  const std::string point = c.point;
  const FtpResult connected = client.connect();
  // These two faults strike before the login is complete, so the connect itself must fail and
  // there is no session left to test.
  if (point == "greeting" || point == "auth") {
    EXPECT_NE(connected, FtpResult::Ok);
    EXPECT_FALSE(client.isConnected());
    return;
  }
  ASSERT_EQ(connected, FtpResult::Ok) << client.lastError().toStdString();
  // The download is tried even after a failed upload, so the same client also has to survive an
  // operation that follows a fault.
  const FtpResult uploaded = client.uploadFile(localFile(QStringLiteral("out.bin")), QStringLiteral("u.bin"));
  const FtpResult downloaded = client.downloadFile(QStringLiteral("d.bin"), localFile(QStringLiteral("d.bin")));
  const bool faultInTransfers = point != "quit";
  // Compares two truth values. At "quit" the transfers run undisturbed and both sides are false;
  // at "data" and "transfer" both must be true.
  EXPECT_EQ(uploaded != FtpResult::Ok, faultInTransfers) << client.lastError().toStdString();
  EXPECT_EQ(downloaded != FtpResult::Ok, faultInTransfers) << client.lastError().toStdString();
  // At "quit" the fault strikes here, and the client must still end up disconnected.
  client.disconnect();
  EXPECT_FALSE(client.isConnected());
}

// Builds 27 cases: four points with three faults for plain sessions, 12 in all, and five points
// with three faults under TLS, 15 more. The pointers refer to string literals and so stay valid
// for the whole run.
std::vector<PeerFault> peerFaults() {
  std::vector<PeerFault> faults;
  for (const bool tls : {false, true}) {
    for (const char* point : {"greeting", "auth", "data", "transfer", "quit"}) {
      if (!tls && std::string(point) == "auth") continue;  // a plain session sends no AUTH
      for (const char* fault : {"close", "reset", "stall"}) faults.push_back({point, fault, tls});
    }
  }
  return faults;
}

INSTANTIATE_TEST_SUITE_P(Points, FtpPeerFaultTest, testing::ValuesIn(peerFaults()),
                         [](const testing::TestParamInfo<PeerFault>& caseInfo) {
                           // A case reads "tls_auth_reset" or "plain_quit_stall", so a failure
                           // names its fault directly.
                           return std::string(caseInfo.param.tls ? "tls_" : "plain_") + caseInfo.param.point + "_" +
                                  caseInfo.param.fault;
                         });

}  // namespace

namespace {

// A file whose name holds exactly `name` as bytes (not necessarily UTF-8).
void writeRawNamed(const QString& folder, const QByteArray& name, const QByteArray& content) {
  // The name is appended as raw bytes and opened with fopen(), since a QString cannot carry bytes
  // such as a lone 0xE9 unchanged to the disk.
  const QByteArray path = QFile::encodeName(folder) + '/' + name;
  std::FILE* file = std::fopen(path.constData(), "wb");
  ASSERT_NE(file, nullptr) << path.toStdString();
  std::fwrite(content.constData(), 1, static_cast<std::size_t>(content.size()), file);
  std::fclose(file);
}

bool rawNamedExists(const QString& folder, const QByteArray& name) {
  // Looks for the exact bytes on disk, independent of how the client or Qt would decode the name.
  return ::access((QFile::encodeName(folder) + '/' + name).constData(), F_OK) == 0;
}

// vsftpd without UTF8 lists the bytes its disk holds: a Windows-1252 name is
// read as such and reached again in those bytes, a UTF-8 name as UTF-8.
TEST_F(FtpClientTest, VsftpdNamesInWindows1252AndUtf8AreListedFetchedAndDeleted) {
  if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) GTEST_SKIP() << "vsftpd is not installed";
  const auto server = startVsftpd();
  struct Case {
    // Holds the name as the disk has it, beside the name the client has to show for it.
    QByteArray bytes;
    QString name;
  };
  // A lone 0xE9 is not valid UTF-8 and is read as Windows-1252, while 0xC3 0xAF is valid and
  // becomes one letter. Unassigned bytes keep their value, so 0x81 becomes U+0081 and can be
  // turned back into the same byte. The split literal keeps the letter "e" from being taken as a
  // further digit of the escape "\xE1".
  const std::vector<Case> cases = {
      {QByteArray("caf\xE9.pdf"), QStringLiteral("caf\u00E9.pdf")},
      {QByteArray("na\xC3\xAFve.pdf"), QStringLiteral("na\u00EFve.pdf")},
      {QByteArray("\x80uro \x93quoted\x94.pdf"), QStringLiteral("\u20ACuro \u201Cquoted\u201D.pdf")},
      // CP850 (Windows' own FTP client): "\x81" is "\u00FC"; bytes Windows-1252 leaves unassigned.
      {QByteArray("Gr\x81\xE1" "e \x8D\x8F\x90\x9D.pdf"), QStringLiteral("Gr\u0081\u00E1e \u008D\u008F\u0090\u009D.pdf")},
  };
  const QByteArray content = randomBytes(1234, 5);
  for (const Case& c : cases) writeRawNamed(serverRoot(), c.bytes, content);
  QDir().mkpath(serverRoot() + QStringLiteral("/sub"));
  writeRawNamed(serverRoot() + QStringLiteral("/sub"), QByteArray("\xC5ngstr\xF6m.pdf"), content);

  FtpClient client;
  configureAnonymous(client, server->port(), true);
  ASSERT_EQ(client.connect(), FtpResult::Ok) << client.lastError().toStdString();
  // The subfolder is listed as well, so the checks below look for each name instead of counting
  // the entries.
  ASSERT_EQ(client.readDirectory(), FtpResult::Ok) << client.lastError().toStdString();
  QStringList listed;
  for (const ftp::FtpListEntry& entry : client.listing()) listed << entry.name;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_TRUE(listed.contains(c.name)) << listed.join(u'|').toStdString();
    const QString local = localFile(QStringLiteral("fetched.bin"));
    // Removes the file of the previous case, which has the same content and would hide a download
    // that wrote nothing.
    QFile::remove(local);
    ASSERT_EQ(client.downloadFile(c.name, local), FtpResult::Ok) << client.lastError().toStdString();
    EXPECT_EQ(testsupport::readFile(local), content);
    ASSERT_EQ(client.getFileSize(c.name), FtpResult::Ok) << client.lastError().toStdString();
    EXPECT_EQ(client.fileSize(), 1234u);
    ASSERT_EQ(client.deleteFile(c.name), FtpResult::Ok) << client.lastError().toStdString();
    // Checked on disk with the original bytes, which shows that the delete reached this very file.
    EXPECT_FALSE(rawNamedExists(serverRoot(), c.bytes));
  }
  // The whole path of a name below a folder, as the download threads ask for it.
  const QString nested = QStringLiteral("sub/\u00C5ngstr\u00F6m.pdf");
  // This client has listed the root only, so it must find the right bytes for the name without
  // having seen them in a listing.
  ASSERT_EQ(client.downloadFile(nested, localFile(QStringLiteral("nested.bin"))), FtpResult::Ok)
      << client.lastError().toStdString();
  EXPECT_EQ(testsupport::readFile(localFile(QStringLiteral("nested.bin"))), content);
  // A name the server has in neither form stays refused, with the server's answer.
  EXPECT_EQ(client.downloadFile(QStringLiteral("gar\u00E7on.pdf"), localFile(QStringLiteral("none.bin"))),
            FtpResult::Refused);
  EXPECT_EQ(client.lastReplyCode(), 550);
}

// A connect that fails quotes no answer of an earlier session (QUIT's
// "221 Goodbye." above all) but says what failed.
TEST_F(FtpClientTest, AFailedConnectQuotesNoReplyOfTheLastSession) {
  auto server = startServer();
  const int port = server->port();
  FtpClient client;
  connectTo(client, port);
  // Leaves a 550 behind, a code that can be told apart from the answer to QUIT.
  ASSERT_EQ(client.changeDirectory(QStringLiteral("missing")), FtpResult::Refused);
  EXPECT_EQ(client.lastReplyCode(), 550);
  client.disconnect();
  EXPECT_EQ(client.lastReplyCode(), 550) << "QUIT's answer replaced the last operation's";
  // Port 1, where nothing listens: the freed port of the server may be taken
  // by another test's peer meanwhile.
  client.setPort(1);
  EXPECT_NE(client.connect(), FtpResult::Ok);
  // Code 0 stands for no reply: nothing was received in this attempt, so the 550 from before must
  // be gone.
  EXPECT_EQ(client.lastReplyCode(), 0);
  EXPECT_TRUE(client.lastReplyText().isEmpty()) << client.lastReplyText().toStdString();
  // With no reply to quote, the reason has to come from the failed connection itself; its letter
  // case is left open.
  EXPECT_TRUE(client.lastReason().contains(QStringLiteral("refused"), Qt::CaseInsensitive))
      << client.lastReason().toStdString();
}

}  // namespace
