// The parts of the upload workers that stand on their own: the server-busy
// rule, the remote names, the clean-up of FTP folders (against a real server)
// and the remote size query.
#include "engine/upload/FtpCleanUp.h"
#include "engine/upload/FtpSession.h"
#include "engine/upload/ServerBusy.h"
#include "engine/upload/UploadNames.h"

#include "app/CWException.h"
#include "model/flow/FolderNode.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <utime.h>

namespace {

// Ticks are passed in by hand, so no test here sleeps. A worker is known to the record only by an
// address, which is why two plain ints are enough to play two workers. The second argument of
// stamp() says whether the transfer failed.
TEST(ServerBusyTest, AnotherWorkerWithinTheBusyTimeMakesTheServerBusy) {
  serverBusyType record;
  int first = 0;
  int second = 0;
  record.stamp(&first, false, 10'000);
  EXPECT_FALSE(record.isBusyFor(&first, 2000, 10'500)) << "a worker never waits for itself";
  EXPECT_TRUE(record.isBusyFor(&second, 2000, 10'500));
  EXPECT_TRUE(record.isBusyFor(&second, 2000, 12'000)) << "not more than ftpbusy ms";
  // The stamp was at 10,000 and the busy time is 2,000: at 12,000 exactly that much has passed and
  // the server is still busy, one millisecond later it is free.
  EXPECT_FALSE(record.isBusyFor(&second, 2000, 12'001));
  // The wait ends just after the busy time.
  EXPECT_EQ(record.retryWait(2000, 10'500), 1510u);
  // A failed transfer stamps the tick only: nobody is kept waiting.
  record.stamp(&first, true, 13'000);
  // Had the failed transfer counted as busy time, the server would be busy until 15,000; instead
  // it is free one millisecond after the stamp.
  EXPECT_FALSE(record.isBusyFor(&second, 2000, 13'001));
}

// isBusyFor() is more than a query: a worker that is told to wait is remembered as next in turn.
// The calls below therefore build on each other, and changing their order or dropping one changes
// the later answers.
TEST(ServerBusyTest, AWorkerTurnedAwayHasTheNextTurn) {
  serverBusyType record;
  int poll = 0;
  int upload = 0;
  record.stamp(&poll, false, 10'000);
  EXPECT_TRUE(record.isBusyFor(&upload, 2000, 10'500));
  // The poll comes back as the busy time ends, a moment before the upload.
  EXPECT_TRUE(record.isBusyFor(&poll, 2000, 12'005));
  // The poll asked first, at 12,005, when the 2,000 ms since 10,000 were already over. It was
  // refused because the upload had been turned away at 10,500 and holds the turn, which it takes
  // here.
  EXPECT_FALSE(record.isBusyFor(&upload, 2000, 12'010));
  record.stamp(&upload, false, 12'010);
  // This refusal at 12,020 gives the poll the next turn, and it is the moment from which that
  // turn's lapse is counted below.
  EXPECT_TRUE(record.isBusyFor(&poll, 2000, 12'020));
  // A burst goes on within its own busy time although the poll waits.
  EXPECT_FALSE(record.isBusyFor(&upload, 2000, 13'000));
  // This second stamp moves the end of the busy time to 15,000, so at 15,001 it is the poll's turn
  // alone that still holds the upload back.
  record.stamp(&upload, false, 13'000);
  // The poll's turn; one it does not take lapses.
  EXPECT_TRUE(record.isBusyFor(&upload, 2000, 15'001));
  // The turn lasts for the busy time plus turnHoldMs, counted from the poll's refusal at 12,020
  // and not from the upload's last stamp at 13,000. Without this limit a worker that went away
  // would block the others for good.
  EXPECT_FALSE(record.isBusyFor(&upload, 2000, 12'020 + 2000 + serverBusyType::turnHoldMs + 1));
}

// The host name, compared without regard to case, and the port decide which record a folder gets;
// the folder on the server does not. Addresses are compared because sharing means the very same
// object: two equal copies would not see each other's stamps.
TEST(ServerBusyTest, FoldersOnOneServerShareOneRecord) {
  FolderNode a, b, c;
  a.settings.ftphostname = QStringLiteral("ftp.example.com");
  b.settings.ftphostname = QStringLiteral("FTP.example.com");
  b.settings.ftpfolder = QStringLiteral("/other");
  c.settings.ftphostname = QStringLiteral("ftp.example.com");
  c.settings.ftpport = 2121;
  ServerBusyTable table;
  EXPECT_EQ(&table.recordFor(a), &table.recordFor(b));
  EXPECT_NE(&table.recordFor(a), &table.recordFor(c));
  EXPECT_NE(&table.recordFor(a), &table.serviceRecord());
}

// The name is built as hour, minute, second, milliseconds, day with month, year, then the file
// name: 9:05:04.321 on 7 March 2026 gives 09_05_04_321_0703_2026. In the second name the letter
// U+0101 is replaced by a space.
TEST(UploadNamesTest, QuorvaneNameCarriesTheLocalTime) {
  const QDateTime time(QDate(2026, 3, 7), QTime(9, 5, 4, 321));
  EXPECT_EQ(quorvaneUploadName(QStringLiteral("a b.pdf"), time), QStringLiteral("09_05_04_321_0703_2026_a b.pdf"));
  EXPECT_EQ(quorvaneUploadName(QString::fromUtf8("x\u0101y.pdf"), time), QStringLiteral("09_05_04_321_0703_2026_x y.pdf"));
}

// A backup gets year, month, day and time in two digits each, set before the extension: 7 March
// 2026, 9:05:04 becomes 260307_090504. FtpCleanUp reads a time of this form back out of the name.
TEST(UploadNamesTest, BackupAndVersionedNames) {
  const QDateTime time(QDate(2026, 3, 7), QTime(9, 5, 4));
  EXPECT_EQ(remoteBackupName(QStringLiteral("a.pdf"), QLatin1Char('/'), time), QStringLiteral(".VandrelBackup/a.260307_090504.pdf"));
  // With a001.pdf taken, the number goes up until the callback reports a free name, here a002.pdf.
  const QStringList taken{QStringLiteral("a001.pdf")};
  const auto exists = [&](const QString& name) { return taken.contains(name); };
  EXPECT_EQ(versionedName(QStringLiteral("a.pdf"), QStringLiteral("$version"), [](const QString&) { return false; }, time),
            QStringLiteral("a001.pdf"));
  EXPECT_EQ(versionedName(QStringLiteral("a.pdf"), QStringLiteral("$version"), exists, time), QStringLiteral("a002.pdf"));
  // Without an extension the version text goes to the end of the name, and counting starts at 001
  // again because that candidate is free.
  EXPECT_EQ(versionedName(QStringLiteral("noext"), QStringLiteral("-$version"), exists, time), QStringLiteral("noext-001"));
  // Without "$version" the first candidate is taken as it is.
  EXPECT_EQ(versionedName(QStringLiteral("a.pdf"), QStringLiteral("_old"), [](const QString&) { return true; }, time),
            QStringLiteral("a_old.pdf"));
}

// Two treatments are kept apart: a character such as "?" is replaced by a space and the upload
// goes on, while a name that could point to another folder, is empty or holds a line break is
// refused with an exception.
TEST(UploadNamesTest, RemoteNamesStayInTheirFolder) {
  EXPECT_EQ(remoteNameFor(QStringLiteral("what?.pdf")), QStringLiteral("what .pdf"));
  // FTP commands end at a line break, so the last name, sent as it is, would be read by the server
  // as a second command, DELE.
  for (const char* hostile : {"../x.pdf", "a/b.pdf", "..", ".", "", "a\r\nDELE b"}) {
    EXPECT_THROW(remoteNameFor(QString::fromLatin1(hostile)), CWException) << hostile;
  }
}

// An entry is name, time, size. Going from the newest, "new" takes 10 of the 25; "mid" brings the
// sum to 30 and passes the limit, so it and the older "old" are returned, newest first.
TEST(CleanUpTest, SizeLimitKeepsTheNewestThatFit) {
  const std::vector<CleanUpEntry> entries{{"old", 100, 30}, {"mid", 200, 20}, {"new", 300, 10}};
  std::vector<QString> names;
  for (const auto& e : overSizeEntries(entries, 25)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<QString>{"mid", "old"}));
  // Equal times: the smaller file counts as the newer one.
  names.clear();
  // Both have time 5, so "small" is counted first and its 10 fit into 15; "big" brings the sum to
  // 30 and goes.
  for (const auto& e : overSizeEntries({{"big", 5, 20}, {"small", 5, 10}}, 15)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<QString>{"big"}));
}

// Runs FtpCleanUp and the size query against a server whose root is a local folder, so that a test
// can plant files with chosen ages and check on disk what is left. startServer() must come before
// connect(), which reads the port from server_.
class FtpCleanUpTest : public testing::Test {
 protected:
  FtpCleanUpTest() { QDir().mkpath(root()); }
  QString root() const { return folder_.file(QStringLiteral("server")); }
  void serverFile(const QString& name, qsizetype size, qint64 time) {
    const QString path = root() + QLatin1Char('/') + name;
    testsupport::writeFile(path, QByteArray(size, 'x'));
    const utimbuf times{static_cast<time_t>(time), static_cast<time_t>(time)};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
  }
  bool onServer(const QString& name) const { return QFile::exists(root() + QLatin1Char('/') + name); }
  // The assertion ends only this helper, not the test that called it; a failed login shows up
  // there as further failures.
  void connect(ftp::FtpClient& client) {
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(server_->port());
    client.setUsername(QStringLiteral("vandrel"));
    client.setPassword(QStringLiteral("secret"));
    client.setPassive(true);
    ASSERT_EQ(client.connect(), ftp::FtpResult::Ok) << client.lastError().toStdString();
  }
  void startServer() {
    server_ = std::make_unique<testsupport::PeerProcess>(QStringLiteral("ftp_peer.py"),
                                                         QStringList{QStringLiteral("--root"), root()});
  }

  testsupport::ProgramFolder folder_;
  // Declared after folder_ and so destroyed before it: the server process is gone when the folder
  // it serves is removed.
  std::unique_ptr<testsupport::PeerProcess> server_;
};

// The file times lie 60 seconds beyond full days, so the whole-day ages are 3 and 4. With a limit
// of 3 days only the 4-day file is too old; the other removals come from the size limit, and the
// user log must tell the two reasons apart.
TEST_F(FtpCleanUpTest, AgeAndSizeLimitsOnTheRemoteFolder) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const qint64 day = 24 * 3600;
  const qint64 t = now.toSecsSinceEpoch();
  serverFile(QStringLiteral("exactly3days.pdf"), 5, t - 3 * day - 60);
  serverFile(QStringLiteral("4days.pdf"), 5, t - 4 * day - 60);
  serverFile(QStringLiteral("new.pdf"), 10, t - 100);
  serverFile(QStringLiteral("mid.pdf"), 20, t - 200);
  QDir().mkpath(root() + QStringLiteral("/sub"));
  startServer();
  ftp::FtpClient client;
  connect(client);

  // The first number limits the total size in bytes, the second the age in days.
  cleanUpSettings settings(28, 3);
  EXPECT_TRUE(FtpCleanUp(settings, true, false, now.toLocalTime()).cleanUpFTPFolder(client));
  EXPECT_FALSE(onServer(QStringLiteral("4days.pdf")));
  // 10 + 20 passes 28 with "mid"; the 3-day file is older still.
  EXPECT_TRUE(onServer(QStringLiteral("new.pdf")));
  EXPECT_FALSE(onServer(QStringLiteral("mid.pdf")));
  EXPECT_FALSE(onServer(QStringLiteral("exactly3days.pdf")));
  EXPECT_TRUE(QDir(root() + QStringLiteral("/sub")).exists()) << "no folder removal on FTP";
  const QString userLog = QString::fromUtf8(testsupport::readFile(Logs::instance().userLogPath()));
  EXPECT_TRUE(userLog.contains(QStringLiteral("cleanup: deleting file 4days.pdf because it is to old (4 days)")));
  EXPECT_TRUE(userLog.contains(
      QStringLiteral("cleanup: deleting file mid.pdf because maxsize in folder has been exceeded file size 20")));
  // Exactly the maximum age is not too old: the size limit took it.
  EXPECT_TRUE(userLog.contains(
      QStringLiteral("cleanup: deleting file exactly3days.pdf because maxsize in folder has been exceeded file size 5")));

  // Once a day: a second pass the same day does nothing.
  serverFile(QStringLiteral("old2.pdf"), 1, t - 10 * day);
  // This is a new FtpCleanUp object, so the memory of today's pass has to outlive the object that
  // made it. The 10-day-old file would otherwise fall to the 3-day limit.
  EXPECT_FALSE(FtpCleanUp(settings, true, false, now.toLocalTime()).cleanUpFTPFolder(client));
  EXPECT_TRUE(onServer(QStringLiteral("old2.pdf")));
  // Without limits nothing runs.
  cleanUpSettings none;
  EXPECT_FALSE(FtpCleanUp(none, false, false).cleanUpFTPFolder(client));
}

// The age comes from the name where it carries a backup time, and from the server's file time
// where it doesn't. Both files were written now, so only the name can make the first older than 30
// days.
TEST_F(FtpCleanUpTest, BackupNamesGiveTheirTime) {
  const QDateTime now = QDateTime::currentDateTime();
  // Written just now, but named as a backup from 2020.
  serverFile(QStringLiteral("a.200101_120000.pdf"), 1, now.toSecsSinceEpoch());
  serverFile(QStringLiteral("b.pdf"), 1, now.toSecsSinceEpoch());
  startServer();
  ftp::FtpClient client;
  connect(client);
  // A size limit of 0 means no limit, else b.pdf with its one byte would go as well.
  cleanUpSettings settings(0, 30);
  EXPECT_TRUE(FtpCleanUp(settings, false, true, now).cleanUpFTPFolder(client));
  EXPECT_FALSE(onServer(QStringLiteral("a.200101_120000.pdf")));
  EXPECT_TRUE(onServer(QStringLiteral("b.pdf")));
}

// The size is asked for directly first, and the folder listing is searched when that fails. False
// is returned when neither knows the name.
TEST_F(FtpCleanUpTest, RemoteFileSizeFromSizeOrListing) {
  serverFile(QStringLiteral("Some.PDF"), 1234, QDateTime::currentSecsSinceEpoch());
  startServer();
  ftp::FtpClient client;
  connect(client);
  std::uint64_t size = 0;
  EXPECT_TRUE(ftpRemoteFileSize(client, QStringLiteral("Some.PDF"), size));
  EXPECT_EQ(size, 1234u);
  // Cleared so that the next check can't pass on the value left by the first query.
  size = 0;
  // SIZE is case-sensitive on this server; the listing is not.
  EXPECT_TRUE(ftpRemoteFileSize(client, QStringLiteral("some.pdf"), size));
  EXPECT_EQ(size, 1234u);
  EXPECT_FALSE(ftpRemoteFileSize(client, QStringLiteral("none.pdf"), size));
}

TEST(FtpSessionTest, ProxyAndLogPathFromTheSettings) {
  FtpRootSettings root;
  root.proxy.type = 8;
  root.proxy.host = QStringLiteral("proxy");
  EXPECT_EQ(ftpProxyFrom(root.proxy).type, ftp::FtpProxyType::Transparent);
  EXPECT_EQ(ftpProxyFrom(root.proxy).host, QStringLiteral("proxy"));
  // The spaces around the label are trimmed, those within it stay. The worker's number follows,
  // then the thread's number when one is given.
  EXPECT_EQ(ftpLogPath(QStringLiteral("/p"), QStringLiteral(" upload "), 3), QStringLiteral("/p/ftptestupload_3.txt"));
  EXPECT_EQ(ftpLogPath(QStringLiteral("/p"), QStringLiteral(" download 1 thread 0 "), 4, 0),
            QStringLiteral("/p/ftptestdownload 1 thread 0_4_0.txt"));
}

}  // namespace
