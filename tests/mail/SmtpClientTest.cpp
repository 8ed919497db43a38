/*
 * Drives the SMTP client against peer processes started by the tests: smtp_peer.py leaves the mail
 * and envelope it received as 1.eml and 1.json in an out folder, and mail_fault_peer.py misbehaves
 * in one named way. A test starts the peer first, because the client needs its port, then sets
 * security and reply timeout, and then connects, sends and disconnects. Deliveries are judged by
 * the peer's files, which are polled for because another process writes them. Refusals are judged
 * by the code of the CKWDSMTPException that the client throws.
 */
#include "mail/SmtpConnection.h"

#include "MailPeers.h"
#include "app/Logs.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using mailtest::MailFolder;
using testsupport::PeerProcess;

class SmtpClientTest : public testing::Test {
 protected:
  // An assertion that fails in SetUp() keeps the test body from running, so a certificate that
  // could not be made shows up with its own error text and not as a puzzling connection failure
  // later.
  void SetUp() override { ASSERT_TRUE(folder_.certificateMade()) << folder_.certificateError(); }

  QString outFolder() const { return folder_.file(QStringLiteral("out")); }

  // Makes the out folder before the peer starts, and appends the extra arguments after the common
  // ones. The caller owns the peer and asks it for its port. A peer that cannot start throws
  // std::runtime_error, which the IPv6 test turns into a skip.
  std::unique_ptr<PeerProcess> startServer(bool tls, QStringList extra = {}) {
    QDir().mkpath(outFolder());
    QStringList arguments{QStringLiteral("--out"), outFolder()};
    if (tls) arguments << QStringLiteral("--cert") << folder_.cert() << QStringLiteral("--key") << folder_.key();
    return std::make_unique<PeerProcess>(QStringLiteral("smtp_peer.py"), arguments + extra);
  }

  // Trusts the test certificate; clear-text passwords only where the case allows them.
  void secure(CKWDSMTPConnection& connection, bool allowCleartext) {
    MailSecurity security;
    security.tls.caFile = folder_.cert();
    security.allowCleartextPasswords = allowCleartext;
    connection.setSecurity(security);
    connection.setReplyTimeout(10'000);
  }

  // The fixed number 1 holds as long as one mail goes into an out folder. A test that sends
  // several has to empty the folder between them.
  QByteArray capturedMail() const { return testsupport::readFile(outFolder() + QStringLiteral("/1.eml")); }
  // A missing or malformed file gives an empty object here, so a lookup yields an empty string and
  // the comparison in the test fails instead of crashing.
  QJsonObject capturedEnvelope() const {
    return QJsonDocument::fromJson(testsupport::readFile(outFolder() + QStringLiteral("/1.json"))).object();
  }

  // Handed to each connection's constructor. As a fixture member it outlives the connections,
  // which are locals of the test bodies.
  std::atomic<bool> connected_{true};
  MailFolder folder_;
};

struct AuthCase {
  bool tls;
  // One of the smtp::Auth values. With AuthAuto the client chooses from what the server offers, so
  // mechanism then states the expected choice.
  int method;
  const char* mechanism;  // what the server saw
};

class SmtpAuthTest : public SmtpClientTest, public testing::WithParamInterface<AuthCase> {};

// Sends one sample mail per combination of transport and method, then compares both the mail text
// and the envelope the peer recorded. Clear-text passwords are allowed here because LOGIN and
// PLAIN also run without TLS.
TEST_P(SmtpAuthTest, ServerCapturesTheGoldenMail) {
  const AuthCase& param = GetParam();
  auto server = startServer(param.tls);
  CKWDSMTPConnection connection(connected_);
  secure(connection, /*allowCleartext=*/true);
  const CKWDSMTPMessage message = mailtest::sampleMessage(folder_.file(QStringLiteral("proof.pdf")));

  connection.connect(QStringLiteral("127.0.0.1"), param.method, mailtest::user, mailtest::password, server->port(), param.tls);
  connection.sendMessage(message);
  connection.disconnect();
  EXPECT_FALSE(connection.isConnected());

  // disconnect() may return before the peer process has its file on disk, hence the wait of up to
  // ten seconds. ASSERT stops the test here, since the comparisons below mean nothing without the
  // file.
  ASSERT_TRUE(testsupport::eventually([&] { return QFile::exists(outFolder() + QStringLiteral("/1.eml")); }, 10'000));
  const QByteArray golden = testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/mail/fixtures/golden-mail.eml"));
  // normalised() is applied to the captured side alone, so the golden file must already be stored
  // in normalised form.
  EXPECT_EQ(mailtest::normalised(capturedMail()).toStdString(), golden.toStdString());
  const QJsonObject envelope = capturedEnvelope();
  EXPECT_EQ(envelope.value(QStringLiteral("login")).toString(), mailtest::user);
  EXPECT_EQ(envelope.value(QStringLiteral("mechanism")).toString(), QLatin1String(param.mechanism));
  EXPECT_EQ(envelope.value(QStringLiteral("from")).toString(), QStringLiteral("vandrel@example.com"));
  // A JSON array converts to a string list in its own order, so the order of the two recipients is
  // checked as well.
  EXPECT_EQ(envelope.value(QStringLiteral("to")).toVariant().toStringList(),
            (QStringList{QStringLiteral("anna@example.com"), QStringLiteral("bo@example.com")}));
}

// The two AuthAuto rows expect CRAM-MD5, with and without TLS: given the peer's default offer, the
// client prefers the challenge over sending the password itself.
INSTANTIATE_TEST_SUITE_P(
    PlainAndTls, SmtpAuthTest,
    testing::Values(AuthCase{false, smtp::AuthCramMd5, "CRAM-MD5"}, AuthCase{false, smtp::AuthLogin, "LOGIN"},
                    AuthCase{false, smtp::AuthPlain, "PLAIN"}, AuthCase{false, smtp::AuthAuto, "CRAM-MD5"},
                    AuthCase{true, smtp::AuthCramMd5, "CRAM-MD5"}, AuthCase{true, smtp::AuthLogin, "LOGIN"},
                    AuthCase{true, smtp::AuthPlain, "PLAIN"}, AuthCase{true, smtp::AuthAuto, "CRAM-MD5"}),
    [](const testing::TestParamInfo<AuthCase>& caseInfo) {
      // The index is passed along because transport and mechanism do not identify a case:
      // AuthCramMd5 and AuthAuto both give "plain" with "CRAM-MD5", and GoogleTest needs distinct
      // names.
      return testsupport::caseName(caseInfo.index, QStringLiteral("%1_%2").arg(caseInfo.param.tls ? "tls" : "plain", caseInfo.param.mechanism));
    });

// The peer lists PLAIN before LOGIN, so taking the first offer would fail this test. Clear-text
// passwords are disallowed, yet LOGIN goes through because the connection is encrypted.
TEST_F(SmtpClientTest, AutoPicksLoginOverPlainInsideTls) {
  auto server = startServer(true, {QStringLiteral("--mechanisms"), QStringLiteral("PLAIN,LOGIN")});
  CKWDSMTPConnection connection(connected_);
  secure(connection, false);
  connection.connect(QStringLiteral("127.0.0.1"), smtp::AuthAuto, mailtest::user, mailtest::password, server->port(), true);
  connection.sendMessage(mailtest::sampleMessage(folder_.file(QStringLiteral("proof.pdf"))));
  connection.disconnect();
  ASSERT_TRUE(testsupport::eventually([&] { return QFile::exists(outFolder() + QStringLiteral("/1.json")); }, 10'000));
  EXPECT_EQ(capturedEnvelope().value(QStringLiteral("mechanism")).toString(), QStringLiteral("LOGIN"));
}

// User names and passwords beyond ASCII (and beyond Windows-1252) go out in
// UTF-8 with every mechanism: the server compares the UTF-8 bytes.
TEST_F(SmtpClientTest, NamesAndPasswordsGoOutInUtf8) {
  // An example of the difference: U+00FC is the single byte FC in Windows-1252 but C3 BC in UTF-8.
  // The Cyrillic letters in the password have no Windows-1252 byte at all, so a client that fell
  // back to that code page would lose them.
  const QString user = QStringLiteral("j\u00FCrgen");
  const QString password = QStringLiteral("p\u00E4ssw\u00F6rd \u20AC \u0413\u0440\u044E\u00DF\u0435");
  for (const int method : {smtp::AuthLogin, smtp::AuthPlain, smtp::AuthCramMd5}) {
    SCOPED_TRACE(method);
    // Removes the 1.json of the previous round. Otherwise the wait below would end at once on the
    // old file and the login check would pass without a new delivery. startServer() makes the
    // folder again.
    QDir(outFolder()).removeRecursively();
    auto server = startServer(true, {QStringLiteral("--user"), user, QStringLiteral("--password"), password});
    CKWDSMTPConnection connection(connected_);
    secure(connection, false);
    connection.connect(QStringLiteral("127.0.0.1"), method, user, password, server->port(), true);
    connection.sendMessage(mailtest::sampleMessage(folder_.file(QStringLiteral("proof.pdf"))));
    connection.disconnect();
    ASSERT_TRUE(testsupport::eventually([&] { return QFile::exists(outFolder() + QStringLiteral("/1.json")); }, 10'000));
    EXPECT_EQ(capturedEnvelope().value(QStringLiteral("login")).toString(), user);
  }
}

TEST_F(SmtpClientTest, ReachesAServerOverIpv6) {
  std::unique_ptr<PeerProcess> server;
  // Just the start of the peer is inside the try, so a machine without IPv6 loopback skips the
  // test while a fault of the client still fails it.
  try {
    server = startServer(false, {QStringLiteral("--host"), QStringLiteral("::1")});
  } catch (const std::runtime_error& error) {
    GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
  }
  CKWDSMTPConnection connection(connected_);
  secure(connection, false);
  // CRAM-MD5 is named explicitly because this connection has no TLS and disallows clear-text
  // passwords, which rules out LOGIN and PLAIN.
  connection.connect(QStringLiteral("::1"), smtp::AuthCramMd5, mailtest::user, mailtest::password, server->port(), false);
  connection.sendMessage(mailtest::sampleMessage(folder_.file(QStringLiteral("proof.pdf"))));
  connection.disconnect();
  ASSERT_TRUE(testsupport::eventually([&] { return QFile::exists(outFolder() + QStringLiteral("/1.eml")); }, 10'000));
}

// The peer offers nothing but mechanisms that carry the password itself. AuthAuto must therefore
// end in the same refusal, code 551, as the two methods asked for by name.
TEST_F(SmtpClientTest, ClearTextPasswordsAreRefusedOnPlainConnections) {
  auto server = startServer(false, {QStringLiteral("--mechanisms"), QStringLiteral("LOGIN,PLAIN")});
  for (const int method : {int(smtp::AuthAuto), int(smtp::AuthLogin), int(smtp::AuthPlain)}) {
    CKWDSMTPConnection connection(connected_);
    secure(connection, false);
    try {
      connection.connect(QStringLiteral("127.0.0.1"), method, mailtest::user, mailtest::password, server->port(), false);
      // ADD_FAILURE() records the failure and lets the loop go on to the remaining methods,
      // whereas FAIL() would return from the test.
      ADD_FAILURE() << "method " << method << " sent a password in clear text";
    } catch (const CKWDSMTPException& error) {
      EXPECT_EQ(error.code(), 551) << error.errorText().toStdString();
      EXPECT_FALSE(connection.isConnected());
    }
  }
}

TEST_F(SmtpClientTest, UntrustedOrMisnamedCertificateIsRefused) {
  auto server = startServer(true);
  struct Case {
    QString caFile;  // empty: the system's store, which does not know the test certificate
    QString host;
  };
  // Each case breaks one condition. The first has the right host but no CA file that vouches for
  // the certificate; the second has the CA file, but the host name localhost is not one the
  // certificate covers.
  for (const Case& c : {Case{QString(), QStringLiteral("127.0.0.1")}, Case{folder_.cert(), QStringLiteral("localhost")}}) {
    CKWDSMTPConnection connection(connected_);
    MailSecurity security;
    security.tls.caFile = c.caFile;
    connection.setSecurity(security);
    try {
      connection.connect(c.host, smtp::AuthAuto, mailtest::user, mailtest::password, server->port(), true);
      ADD_FAILURE() << "connected to " << c.host.toStdString();
    } catch (const CKWDSMTPException& error) {
      EXPECT_EQ(error.code(), 545);
      EXPECT_TRUE(error.errorText().startsWith(QStringLiteral("Failed to connect via SSL: Details:")));
      EXPECT_TRUE(error.details().contains(QStringLiteral("certificate"))) << error.details().toStdString();
    }
  }
}

TEST_F(SmtpClientTest, RefusalsRaiseTheirCodesWithTheServersReply) {
  auto server = startServer(false, {QStringLiteral("--mechanisms"), QString(), QStringLiteral("--require-auth")});
  CKWDSMTPConnection connection(connected_);
  secure(connection, false);
  // This connect() stands outside the try because it has to succeed: the peer demands
  // authentication, but its 530 reply arrives while the message is being sent.
  connection.connect(QStringLiteral("127.0.0.1"), smtp::AuthAuto, mailtest::user, mailtest::password, server->port(), false);
  try {
    connection.sendMessage(mailtest::sampleMessage(folder_.file(QStringLiteral("proof.pdf"))));
    FAIL() << "sent without authentication";
  } catch (const CKWDSMTPException& error) {
    // The client's own code is 519; the server's reply line, starting with its number 530, is kept
    // in details().
    EXPECT_EQ(error.code(), 519);
    EXPECT_TRUE(error.details().startsWith(QStringLiteral("530 "))) << error.details().toStdString();
  }
  connection.disconnect();

  auto strict = startServer(false);
  CKWDSMTPConnection wrong(connected_);
  secure(wrong, false);
  try {
    // Authentication is part of connect(), so a wrong password already throws here, before any
    // message exists.
    wrong.connect(QStringLiteral("127.0.0.1"), smtp::AuthCramMd5, mailtest::user, QStringLiteral("wrong"), strict->port(), false);
    FAIL() << "a wrong password was accepted";
  } catch (const CKWDSMTPException& error) {
    EXPECT_EQ(error.code(), 536);
  }
}

TEST_F(SmtpClientTest, HostileAddressesNeverReachTheServer) {
  auto server = startServer(false);
  CKWDSMTPConnection connection(connected_);
  secure(connection, false);
  connection.connect(QStringLiteral("127.0.0.1"), smtp::AuthCramMd5, mailtest::user, mailtest::password, server->port(), false);
  CKWDSMTPMessage message;
  message.to.push_back(CKWDSMTPAddress(QStringLiteral("a@example.com>\r\nRCPT TO:<evil@example.com")));
  try {
    connection.sendMessage(message);
    FAIL() << "sent to a hostile address";
  } catch (const CKWDSMTPException& error) {
    EXPECT_EQ(error.code(), 552);
  }
  // The refusal with code 552 leaves the session open, so the caller can still disconnect in the
  // normal way.
  EXPECT_TRUE(connection.isConnected());
  connection.disconnect();
}

TEST_F(SmtpClientTest, PasswordsReachNoLog) {
  auto server = startServer(false);
  for (const int method : {int(smtp::AuthLogin), int(smtp::AuthPlain), int(smtp::AuthCramMd5)}) {
    CKWDSMTPConnection connection(connected_);
    // Clear-text passwords are allowed so that LOGIN and PLAIN really send the password; a refusal
    // beforehand would leave nothing that could leak into the log.
    secure(connection, true);
    connection.connect(QStringLiteral("127.0.0.1"), method, mailtest::user, mailtest::password, server->port(), false);
    EXPECT_THROW(connection.sendMessage(CKWDSMTPMessage()), CKWDSMTPException);  // no recipient
    connection.disconnect();
  }
  // The log has to be closed before it is read, so that buffered lines are in the file.
  Logs::instance().close();
  const QByteArray trace = testsupport::readFile(folder_.file(QStringLiteral("debugLog.txt")));
  // Guards the two checks below: an empty or missing trace would satisfy them without proving
  // anything. The exception forced by the message without recipients supplies the expected text.
  EXPECT_TRUE(trace.contains("CKWDSMTPException")) << "the trace was not written";
  EXPECT_FALSE(trace.contains(mailtest::password.toLatin1()));
  // LOGIN sends the password on the wire as Base64, so a trace of the raw dialogue would show it
  // in this form and not as plain text.
  EXPECT_FALSE(trace.contains(mailtest::password.toLatin1().toBase64()));
}

struct SmtpFaultCase {
  const char* fault;
  int expectedCode;  // 0: the mail goes out
  const char* seen;  // a command the server must have received
};

class SmtpFaultTest : public SmtpClientTest, public testing::WithParamInterface<SmtpFaultCase> {};

// Runs a whole session against the faulty peer and keeps the code of the exception, or 0 if none
// came. disconnect() is inside the try as well, so a failing QUIT counts. Whatever the outcome,
// the connection must report itself closed afterwards.
TEST_P(SmtpFaultTest, FakeServerFaults) {
  const SmtpFaultCase& param = GetParam();
  PeerProcess fake(QStringLiteral("mail_fault_peer.py"), {QStringLiteral("--protocol"), QStringLiteral("smtp"),
                                                         QStringLiteral("--fault"), QLatin1String(param.fault)});
  CKWDSMTPConnection connection(connected_);
  secure(connection, true);
  // Replaces the longer timeout set by secure(), so it must come after that call.
  connection.setReplyTimeout(3'000);
  int code = 0;
  try {
    connection.connect(QStringLiteral("127.0.0.1"), smtp::AuthAuto, mailtest::user, mailtest::password, fake.port(), false);
    CKWDSMTPMessage message;
    parseRecipients(QStringLiteral("x@example.com"), message.to);
    message.addTextBody(QStringLiteral("text"));
    connection.sendMessage(message);
    connection.disconnect();
  } catch (const CKWDSMTPException& error) {
    code = error.code();
  }
  EXPECT_EQ(code, param.expectedCode);
  EXPECT_FALSE(connection.isConnected());
  // A case whose command text is empty skips this check.
  if (*param.seen) {
    EXPECT_TRUE(testsupport::eventually([&] { return fake.output().contains(QLatin1String(param.seen)); }, 5'000))
        << fake.output().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SmtpFaultTest,
                         testing::Values(SmtpFaultCase{"bare-code", 0, "CMD DATA"},
                                         SmtpFaultCase{"auth-last-line", 0, "CMD AUTH LOGIN"},
                                         SmtpFaultCase{"split-reply", 0, "CMD AUTH CRAM-MD5"},
                                         SmtpFaultCase{"close-after-greeting", 548, ""},
                                         SmtpFaultCase{"bad-quit", 518, "CMD QUIT"}),
                         [](const testing::TestParamInfo<SmtpFaultCase>& caseInfo) {
                           return testsupport::caseName(caseInfo.index, QLatin1String(caseInfo.param.fault));
                         });

}  // namespace
