/*
 * Drives the POP3 client against real peer processes: Dovecot for correct behaviour, with and
 * without TLS, and a scripted fake server for faults. A fixture starts the peer, learns its port
 * and logs the client in; the test then uses the connection and compares mails or error codes. The
 * client is bound to an atomic flag owned by the test, and clearing it from another thread ends a
 * wait for a reply. Security settings, timeouts and limits are set before connect(). Tests with a
 * second thread join it before they return.
 */
#include "mail/Pop3Connection.h"

#include "MailPeers.h"
#include "app/CWException.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using mailtest::MailFolder;
using testsupport::PeerProcess;

// Builds the settings for one login: the certificate file to trust and whether a password may go
// over a plain connection. The TLS logins that should succeed name the test's own certificate
// here.
MailSecurity trusting(const QString& caFile, bool allowCleartext) {
  MailSecurity security;
  security.tls.caFile = caFile;
  security.allowCleartextPasswords = allowCleartext;
  return security;
}

// Dovecot with seeded mails, on POP3 (plain) and POP3S (the parameter).
class DovecotTest : public testing::TestWithParam<bool> {
 protected:
  // Writes the mails to files, passes them to Dovecot as seeds and waits until it reports its TLS
  // port. The order of mails_ is the order of the seeds, and the tests rely on it for message
  // numbers.
  void SetUp() override {
    ASSERT_TRUE(folder_.certificateMade()) << folder_.certificateError();
    // The mails are chosen for their trouble spots: lines that begin with one or two dots, a body
    // far larger than one read, and a body that is just a dot, which looks like the end of a reply
    // unless dots are stuffed and unstuffed properly.
    mails_ = {QByteArray("From: a@example.com\r\nSubject: first\r\n\r\nHello\r\n.starts with a dot\r\n..two dots\r\n"),
              "From: b@example.com\r\nSubject: second\r\n\r\n" + base64Body(300'000),
              QByteArray("From: c@example.com\r\nSubject: third\r\n\r\n.\r\n")};
    QStringList arguments{QStringLiteral("--cert"), folder_.cert(), QStringLiteral("--key"), folder_.key(), QStringLiteral("--seed")};
    for (std::size_t i = 0; i < mails_.size(); ++i) {
      const QString path = folder_.file(QStringLiteral("seed%1.eml").arg(i));
      testsupport::writeFile(path, mails_[i]);
      arguments << path;
    }
    server_ = std::make_unique<PeerProcess>(QStringLiteral("dovecot_peer.py"), arguments, 20'000);
    // The port can be read only after the server has printed its "POP3S " line, so parsing waits
    // for that prefix. The 6 skipped below is its length.
    ASSERT_TRUE(testsupport::eventually([&] { return server_->output().startsWith(QStringLiteral("POP3S ")); }, 5'000));
    tlsPort_ = server_->output().mid(6).trimmed().toInt();
  }

  // Wraps random data as CRLF lines of at most 76 characters. For 300'000 bytes that is 400'000
  // characters in 5264 lines, or 410'528 bytes with the line ends.
  static QByteArray base64Body(qsizetype size) {
    QByteArray body;
    const QByteArray encoded = testsupport::randomBytes(size, 11).toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 76) body += encoded.mid(at, 76) + "\r\n";
    return body;
  }

  // The parameter picks both the port and the settings. Cleartext passwords are allowed just for
  // the plain run, so the TLS run would fail if the client logged in without encryption.
  void connect(CKWDPOP3Connection& connection) {
    const bool tls = GetParam();
    connection.setSecurity(trusting(folder_.cert(), !tls));
    connection.setReplyTimeout(10'000);
    connection.connect(QStringLiteral("127.0.0.1"), mailtest::user, mailtest::password, tls ? tlsPort_ : server_->port(),
                       CKWDPOP3Connection::loginUserPass, tls);
  }

  std::atomic<bool> connected_{true};
  MailFolder folder_;
  std::vector<QByteArray> mails_;
  // Declared after folder_, so it is destroyed first and the server is gone before the folder with
  // its certificate and mails.
  std::unique_ptr<PeerProcess> server_;
  int tlsPort_ = 0;
};

TEST_P(DovecotTest, SeededMailsComeBackByteExact) {
  CKWDPOP3Connection connection(connected_);
  TransferCounter counter{0};
  connect(connection);
  int count = 0;
  std::uint64_t bytes = 0;
  connection.getMailboxStatus(count, bytes);
  ASSERT_EQ(count, 3);
  std::uint64_t total = 0;
  for (const QByteArray& mail : mails_) total += static_cast<std::uint64_t>(mail.size());
  // The server's total must equal the sum of the seed files, which shows that seeding changed no
  // line ends.
  EXPECT_EQ(bytes, total);

  QStringList ids;
  for (int n = 1; n <= count; ++n) {
    // POP3 numbers messages from 1, the vector from 0.
    const QByteArray& mail = mails_[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(connection.getMessageSize(n), static_cast<std::uint64_t>(mail.size()));
    QByteArray header;
    connection.getMessageHeader(n, header);
    // The header includes the blank line that ends it, hence the 4 added. In the first mail the
    // separator starts at byte 35, so 39 bytes are expected.
    EXPECT_EQ(header, mail.left(mail.indexOf("\r\n\r\n") + 4));
    ids << connection.getMessageUid(n);
    counter = 0;
    connection.setTransferCounter(&counter);
    QByteArray retrieved;
    connection.retrieve(n, retrieved);
    // The counter is a local declared after the connection and is destroyed before it, so the
    // connection must not keep its address.
    connection.setTransferCounter(nullptr);
    EXPECT_EQ(retrieved, mail) << "mail " << n;
    // The count covers the raw reply, with its status line and closing dot line, and so exceeds
    // the size of the mail.
    EXPECT_GT(counter.load(), static_cast<std::uint64_t>(mail.size()));
  }
  EXPECT_EQ(ids.size(), 3);
  // A set drops duplicates, so a size of 3 proves that the ids differ.
  EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
  EXPECT_FALSE(ids.contains(QString()));

  // In POP3 a deletion takes effect when the session ends with QUIT. The test therefore
  // disconnects in good order and logs in again, reusing the same object, before it counts.
  connection.deleteMessage(2);
  connection.disconnect(true);
  EXPECT_FALSE(connection.isConnected());

  connect(connection);
  connection.getMailboxStatus(count, bytes);
  EXPECT_EQ(count, 2);
  QByteArray third;
  // The former third mail is now number 2, while index 2 in mails_ and ids still means the third
  // seed. The number moved but the id did not, which is why ids and not numbers identify a mail
  // across sessions.
  connection.retrieve(2, third);
  EXPECT_EQ(third, mails_[2]);
  EXPECT_EQ(connection.getMessageUid(2), ids[2]);
  connection.disconnect(true);
}

// Inside TLS a server the system's store does not know is refused; on a
// plain connection the password is not sent unless the settings allow it.
TEST_P(DovecotTest, UnsafeLoginsAreRefused) {
  const bool tls = GetParam();
  CKWDPOP3Connection connection(connected_);
  // With no certificate file and no leave for cleartext, one setting blocks each run: the TLS
  // login fails on the certificate (579), the plain one on the password rule (583).
  connection.setSecurity(trusting({}, false));
  try {
    connection.connect(QStringLiteral("127.0.0.1"), mailtest::user, mailtest::password, tls ? tlsPort_ : server_->port(),
                       CKWDPOP3Connection::loginUserPass, tls);
    FAIL() << "logged in";
  } catch (const CKWDPOP3Exception& error) {
    EXPECT_EQ(error.code(), tls ? 579 : 583);
    const QString expected = tls ? QStringLiteral("Failed to connect via SSL: Details:certificate not trusted")
                                 : QStringLiteral("Password not sent over an unencrypted connection, Server: 127.0.0.1");
    EXPECT_TRUE(error.errorText().startsWith(expected)) << error.errorText().toStdString();
  }
  EXPECT_FALSE(connection.isConnected());
}

// Dovecot compares UTF-8: a user name and a password beyond Windows-1252
// log in over POP3S.
TEST(DovecotLoginTest, NamesAndPasswordsGoOutInUtf8) {
  MailFolder folder;
  ASSERT_TRUE(folder.certificateMade()) << folder.certificateError();
  const QString user = QStringLiteral("j\u00FCrgen");
  // The last character, U+0416, does not exist in Windows-1252, so the login cannot succeed by way
  // of that code page.
  const QString password = QStringLiteral("Gr\u00FC\u00DFe2026 \u20AC\u0416");
  testsupport::writeFile(folder.file(QStringLiteral("seed.eml")), "From: a@example.com\r\nSubject: one\r\n\r\nHello\r\n");
  PeerProcess server(QStringLiteral("dovecot_peer.py"),
                     {QStringLiteral("--cert"), folder.cert(), QStringLiteral("--key"), folder.key(), QStringLiteral("--user"), user,
                      QStringLiteral("--password"), password, QStringLiteral("--seed"), folder.file(QStringLiteral("seed.eml"))},
                     20'000);
  ASSERT_TRUE(testsupport::eventually([&] { return server.output().startsWith(QStringLiteral("POP3S ")); }, 5'000));
  std::atomic<bool> connected{true};
  CKWDPOP3Connection connection(connected);
  connection.setSecurity(trusting(folder.cert(), false));
  connection.setReplyTimeout(10'000);
  connection.connect(QStringLiteral("127.0.0.1"), user, password, server.output().mid(6).trimmed().toInt(),
                     CKWDPOP3Connection::loginUserPass, true);
  int count = 0;
  std::uint64_t bytes = 0;
  connection.getMailboxStatus(count, bytes);
  EXPECT_EQ(count, 1);
  connection.disconnect(true);
}

// Runs each DovecotTest case twice, and the generator names the runs pop3 and pop3s in place of an
// index.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, DovecotTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& caseInfo) { return std::string(caseInfo.param ? "pop3s" : "pop3"); });

// Fixture for the fake server. Nothing is started up front; a test picks its fault with
// startFake() and then connects in cleartext, which the settings must allow because this login
// uses no TLS.
class Pop3ClientTest : public testing::Test {
 protected:
  std::unique_ptr<PeerProcess> startFake(const char* fault) {
    return std::make_unique<PeerProcess>(QStringLiteral("mail_fault_peer.py"),
                                         QStringList{QStringLiteral("--protocol"), QStringLiteral("pop3"),
                                                     QStringLiteral("--fault"), QLatin1String(fault)});
  }
  void connect(CKWDPOP3Connection& connection, int port) {
    connection.setSecurity(trusting({}, true));
    connection.connect(QStringLiteral("127.0.0.1"), mailtest::user, mailtest::password, port,
                       CKWDPOP3Connection::loginUserPass, false);
  }

  std::atomic<bool> connected_{true};
  testsupport::ProgramFolder folder_;
};

struct FaultCase {
  const char* fault;
  int expectedCode;  // 0: both mails come back whole
};

class Pop3FaultTest : public Pop3ClientTest, public testing::WithParamInterface<FaultCase> {};

// Logs in and fetches two mails from a server with one fault, and records the code of the first
// exception. The code stays 0 if nothing is thrown, so good and bad cases share one comparison.
TEST_P(Pop3FaultTest, FakeServerFaults) {
  const FaultCase& param = GetParam();
  auto fake = startFake(param.fault);
  CKWDPOP3Connection connection(connected_);
  // The short timeout keeps the silent server case quick, and the size limit of 1'048'576 bytes is
  // what the flooding server must run into.
  connection.setReplyTimeout(2'000);
  connection.setMaxMessageBytes(1 << 20);
  int code = 0;
  QList<QByteArray> mails;
  try {
    connect(connection, fake->port());
    for (int n = 1; n <= 2; ++n) {
      // The id itself is not compared; asking for it makes the client fetch and check the id list,
      // where a short list has to be noticed.
      connection.getMessageUid(n);
      QByteArray mail;
      connection.retrieve(n, mail);
      mails << mail;
    }
    connection.disconnect(true);
  } catch (const CKWDPOP3Exception& error) {
    code = error.code();
  }
  EXPECT_EQ(code, param.expectedCode);
  if (param.expectedCode == 0) {
    EXPECT_EQ(mails, (QList<QByteArray>{"Subject: one\r\n\r\nfirst\r\n", "Subject: two\r\n\r\n.dotted\r\nsecond\r\n"}));
  }
  // Also runs after the orderly disconnect above, so disconnecting twice must be harmless.
  connection.disconnect(false);
}

// A terminator split across reads is no error and expects 0 like the faultless run. The flood ends
// with the system code EMSGSIZE, the other faults with the client's own codes.
INSTANTIATE_TEST_SUITE_P(Faults, Pop3FaultTest,
                         testing::Values(FaultCase{"", 0}, FaultCase{"split-terminator", 0},
                                         FaultCase{"close-mid-list", 574}, FaultCase{"short-uidl", 567},
                                         FaultCase{"short-list", 569}, FaultCase{"bad-greeting", 562},
                                         FaultCase{"bad-stat", 565}, FaultCase{"flood", EMSGSIZE},
                                         FaultCase{"silent-retr", 570}),
                         [](const testing::TestParamInfo<FaultCase>& caseInfo) {
                           // GoogleTest does not accept an empty test name, so the case without a
                           // fault is called "none".
                           return testsupport::caseName(caseInfo.index, QLatin1String(*caseInfo.param.fault ? caseInfo.param.fault : "none"));
                         });

TEST_F(Pop3ClientTest, NegativeGreetingStillSendsQuit) {
  auto fake = startFake("bad-greeting");
  CKWDPOP3Connection connection(connected_);
  connection.setReplyTimeout(2'000);
  try {
    connect(connection, fake->port());
    FAIL() << "logged in after a negative greeting";
  } catch (const CKWDPOP3Exception& error) {
    EXPECT_EQ(error.code(), 562);
    // The details keep the server's reply as received, with its line end.
    EXPECT_EQ(error.details(), QStringLiteral("-ERR not today\r\n"));
  }
  EXPECT_FALSE(connection.isConnected());
  // The peer's output arrives from another process, so QUIT may show up a little after connect()
  // has failed and has to be polled for.
  EXPECT_TRUE(testsupport::eventually([&] { return fake->output().contains(QStringLiteral("CMD QUIT")); }, 5'000));
}

TEST_F(Pop3ClientTest, DisconnectByTheOperatorEndsAReplyWait) {
  auto fake = startFake("slow-stat");
  CKWDPOP3Connection connection(connected_);
  connection.setReplyTimeout(5'000);
  connect(connection, fake->port());
  // The operator disconnects while the server is still busy with STAT.
  std::thread operatorThread([&] {
    // Waiting for STAT to reach the server makes sure the flag falls during the wait for the reply
    // and not before the command is sent.
    testsupport::eventually([&] { return fake->output().contains(QStringLiteral("CMD STAT")); }, 5'000);
    connected_ = false;
  });
  int count = 0;
  std::uint64_t bytes = 0;
  try {
    connection.getMailboxStatus(count, bytes);
    // ADD_FAILURE lets the test go on to join(). FAIL would return at once and destroy a joinable
    // std::thread, which terminates the program.
    ADD_FAILURE() << "the reply was read while disconnected";
  } catch (const CWException& error) {
    // An operator's disconnect is raised as CWException, apart from the CKWDPOP3Exception used for
    // mail errors, so callers need a handler for both.
    EXPECT_EQ(error.message(), QStringLiteral("User pressed disconnect"));
  }
  operatorThread.join();
  EXPECT_TRUE(connection.isConnected());  // the caller disconnects
  connection.disconnect(false);
  EXPECT_FALSE(connection.isConnected());
}

TEST_F(Pop3ClientTest, AbortEndsAWaitAtOnce) {
  auto fake = startFake("silent-retr");
  CKWDPOP3Connection connection(connected_);
  // The long timeout keeps the wait from running out within the 30 seconds checked below, so a
  // quick end must come from abort().
  connection.setReplyTimeout(60'000);
  connect(connection, fake->port());
  std::thread aborter([&] {
    testsupport::eventually([&] { return fake->output().contains(QStringLiteral("CMD RETR")); }, 10'000);
    // Called from a second thread while retrieve() is blocked on the same connection.
    connection.abort();
  });
  const auto started = std::chrono::steady_clock::now();
  QByteArray mail;
  try {
    connection.retrieve(1, mail);
    ADD_FAILURE() << "the silent server answered";
  } catch (const CKWDPOP3Exception& error) {
    // The cancelled wait reports ECANCELED as a system error, which callers can tell from the 570
    // that a silent server leads to.
    EXPECT_EQ(error.code(), ECANCELED);
    EXPECT_EQ(error.facility(), MailException::facilitySystem);
  }
  aborter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  connection.disconnect(false);
}

}  // namespace
