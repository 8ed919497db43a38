/*
 * Tests the parts beneath the Quorvane client: the gzip reader, the builder of request paths, the
 * HTTP session and the SMS gateway. The reader and the builder are fed directly, while the session
 * and the gateway talk to local peers that misbehave on command. A request can fail in two ways:
 * some replies are returned with a status or length the caller must check, while time-outs, aborts
 * and oversized replies throw InternetError. A mode set with control belongs to the service and
 * lasts until another command changes it.
 */
#include "app/CWException.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "engine/quorvane/GzipReader.h"
#include "engine/quorvane/QuorvaneRequestPath.h"
#include "engine/quorvane/SmsGateway.h"

#include "support/PeerProcess.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include <zlib.h>

namespace {

// Builds one gzip member by hand: a ten byte header, optional header fields, raw deflate data,
// then the checksum and the size of the plain data. Writing the header here allows the optional
// fields, which the reader has to skip.
QByteArray gzipMember(const QByteArray& data, bool withName = false) {
  QByteArray out("\x1f\x8b\x08", 3);
  out.append(static_cast<char>(withName ? 0x0C : 0));  // FNAME | FEXTRA
  // Four bytes of modification time, one of extra flags and one for the operating system; zero is
  // valid for all of them.
  out.append(QByteArray(6, '\0'));
  if (withName) {
    // The extra field comes before the name: a length of 3 as two bytes, low byte first, then its
    // three bytes. The name takes 9 bytes because its closing zero is part of it.
    out.append("\x03\x00xyz", 5);
    out.append("name.xml", 9);
  }
  z_stream zs{};
  // Negative window bits ask zlib for raw deflate data. Without the minus sign it would add a zlib
  // header and trailer of its own, which have no place inside a gzip member.
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest size the result can have, so the single deflate call with
  // Z_FINISH has room to finish.
  QByteArray deflated(static_cast<qsizetype>(deflateBound(&zs, data.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(deflated.data());
  zs.avail_out = static_cast<uInt>(deflated.size());
  deflate(&zs, Z_FINISH);
  deflated.truncate(static_cast<qsizetype>(zs.total_out));
  deflateEnd(&zs);
  out.append(deflated);
  // The checksum covers the plain data, not the deflated bytes.
  const quint32 crc = crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
  const auto size = static_cast<quint32>(data.size());
  // Both numbers are stored with the low byte first. The sample text of 1450 bytes (0x05AA) ends
  // its member with AA 05 00 00.
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((crc >> (8 * i)) & 0xFF));
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((size >> (8 * i)) & 0xFF));
  return out;
}

// The fake service, started for one test and stopped with it.
using FakeQuorvane = testsupport::FakeService;

}  // namespace

TEST(GzipReader, DecodesMembersAndPassesPlainDataThrough) {
  const QByteArray text = QByteArray("<Quorvane authenticated=\"1\"/>").repeated(50);
  struct Case {
    const char* name;
    QByteArray input;
    QByteArray expected;  // for a failure: what the output must begin with
    bool ok;
  };
  QByteArray corrupt = gzipMember(text);
  // The last 8 bytes are the checksum and the size, so this flips the lowest byte of the checksum.
  // The deflated data stays intact, and the error can show only after the whole text was decoded.
  corrupt[corrupt.size() - 8] = static_cast<char>(corrupt[corrupt.size() - 8] ^ 0xFF);
  const Case cases[] = {
      {"plain", text, text, true},
      {"empty", QByteArray(), QByteArray(), true},
      {"member", gzipMember(text), text, true},
      {"member with name and extra", gzipMember(text, true), text, true},
      {"two members", gzipMember("abc") + gzipMember("def"), "abcdef", true},
      {"bad crc keeps what was decoded", corrupt, text, false},
      {"truncated keeps what was decoded", gzipMember(text).left(30), text, false},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const QByteArray whole = GzipReader::decode(c.input, &ok);
    EXPECT_EQ(ok, c.ok) << c.name;
    // The same bytes arriving one at a time.
    GzipReader bytewise;
    // Here a header, the deflated data and the trailer are split at each byte, so the reader has
    // to carry its state from one write to the next. It must also hold back its choice between
    // gzip and plain data until enough bytes are there.
    for (char b : c.input) bytewise.write(QByteArrayView(&b, 1));
    EXPECT_EQ(bytewise.finish(), c.ok) << c.name;
    for (const QByteArray& output : {whole, bytewise.output()}) {
      if (c.ok) {
        EXPECT_EQ(output, c.expected) << c.name;
      } else {
        // How much a cut member yields depends on the decoder, so any beginning of the text is
        // accepted, but not an empty output.
        EXPECT_TRUE(c.expected.startsWith(output) && !output.isEmpty()) << c.name;
      }
    }
  }
}

TEST(QuorvaneRequestPath, EncodesCredentialsAndMasksThePassword) {
  QuorvaneEndpoint e;
  e.quorvanefolder = QStringLiteral("/q/");
  e.username = QStringLiteral("anna b");
  e.password = QStringLiteral("p&w=d/\u00e9");
  // The last text is appended as it stands, with its own leading ampersand, while name and
  // password are encoded. The accented letter becomes its two UTF-8 bytes, c3 and a9. The traced
  // path differs only in the masked password.
  const auto request = QuorvaneRequestPath::build(e, QStringLiteral("default.rez"), QStringLiteral("&getupdate=1"), 77);
  EXPECT_EQ(request.path,
            QStringLiteral("/q/default.rez?username=anna%20b&password=p%26w%3dd%2f%c3%a9&version=6002&tick=77&getupdate=1"));
  EXPECT_EQ(request.traced,
            QStringLiteral("/q/default.rez?username=anna%20b&password=****&version=6002&tick=77&getupdate=1"));
}

TEST(CVandrelInternetSession, GzipUpdateArrivesWholeAndCredentialsReachTheService) {
  FakeQuorvane fake;
  ASSERT_GT(fake.port(), 0);
  const QByteArray update = "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">" + QByteArray(5000, 'x') + "</Quorvane>";
  // Qt writes a JSON array here, not a bare string. Dropping the opening bracket and the final
  // bracket with its newline leaves the quoted and escaped text.
  fake.control("{\"gzip\": true, \"update\": " + QJsonDocument(QJsonArray{QString::fromUtf8(update)}).toJson().mid(1).chopped(2) + "}");
  QuorvaneEndpoint e = fake.endpoint();
  e.password = QStringLiteral("s3cr&t");
  CVandrelInternetSession session(QStringLiteral("Vandrel;build"), e);
  const auto request = QuorvaneRequestPath::build(e, QStringLiteral("default.rez"), QString(), 1);
  const HttpReply reply = session.get(request.path, {QStringLiteral("Accept-Encoding: gzip")});
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.gzip);
  EXPECT_TRUE(reply.complete());
  EXPECT_EQ(reply.body, update);
  // The command sent above is not in the record, so index 0 is the update request.
  const QJsonObject recorded = fake.requests().at(0).toObject();
  EXPECT_EQ(recorded[QStringLiteral("query")].toObject()[QStringLiteral("password")].toString(), QStringLiteral("s3cr&t"));
  EXPECT_EQ(recorded[QStringLiteral("headers")].toObject()[QStringLiteral("user-agent")].toString(), QStringLiteral("Vandrel;build"));
}

TEST(CVandrelInternetSession, ShortRepliesErrorsAndAbortsAreReported) {
  FakeQuorvane fake;
  ASSERT_GT(fake.port(), 0);
  CVandrelInternetSession session(QStringLiteral("Vandrel"), fake.endpoint());

  fake.control(R"({"mode": "http500"})");
  const HttpReply error = session.post(QStringLiteral("/vandrel/default.rez"), "<vandrel/>");
  // An HTTP error is returned as a reply and does not throw, so the caller has to look at the
  // status.
  EXPECT_EQ(error.status, 500);

  fake.control(R"({"mode": "wrong_length"})");
  const HttpReply shortReply = session.get(QStringLiteral("/vandrel/default.rez"));
  EXPECT_FALSE(shortReply.complete());
  // The service announced 100 bytes more than it sent. The session returns what arrived, and only
  // complete() tells that the rest is absent.
  EXPECT_EQ(shortReply.contentLength, shortReply.received + 100);

  fake.control(R"({"mode": "hang", "hang_seconds": 20})");
  // Written by one thread and read by the transfer in another, hence atomic.
  std::atomic<bool> running{true};
  CVandrelInternetSession stopping(QStringLiteral("Vandrel"), fake.endpoint(), [&] { return running.load(); });
  std::thread disconnect([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    running = false;
  });
  // The service would hang for 20 seconds, but the flag turns false after 300 milliseconds. EXPECT
  // lets the test go on after a failure, so the thread is still joined; destroying it unjoined
  // would end the program.
  EXPECT_THROW(stopping.get(QStringLiteral("/vandrel/default.rez")), InternetError);
  disconnect.join();
  fake.control(R"({"mode": "normal"})");
}

TEST(SmsGateway, TheTextEscapesEveryCharacterBelowZero) {
  // Characters with a code below that of the digit 0 are escaped, such as the space (20), percent
  // (25), ampersand (26) and slash (2f). The digits, the equals sign and the question mark lie at
  // or above it and stay.
  EXPECT_EQ(urlEncodeLow(QStringLiteral("a b/c%d&e=f?g09")), QStringLiteral("a%20b%2fc%25d%26e=f?g09"));
  // Characters beyond ASCII are escaped as UTF-8 bytes, here two for one letter.
  EXPECT_EQ(urlEncodeLow(QStringLiteral("\u00e6")), QStringLiteral("%c3%a6"));
}

// A server that never stops sending, or sends a small gzip reply that
// inflates without end, is cut off at the cap: memory stays bounded and the
// refusal names the setting.
TEST(CVandrelInternetSession, EndlessAndGzipBombRepliesAreCutOffAtTheCap) {
  FakeQuorvane fake;
  ASSERT_GT(fake.port(), 0);
  for (const char* mode : {"endless", "gzip_bomb"}) {
    SCOPED_TRACE(mode);
    fake.control(QByteArray(R"({"mode": ")") + mode + R"(", "bomb_mb": 64})");
    QuorvaneEndpoint endpoint = fake.endpoint();
    // 4 shifted left by 20 is 4194304, the number the message has to name. The bomb inflates to 64
    // MB, so the cap must apply to the decoded bytes and not just to those received.
    endpoint.maxReplyBytes = 4 << 20;
    CVandrelInternetSession session(QStringLiteral("test"), endpoint);
    try {
      session.get(QStringLiteral("/vandrel/default.rez"), {QStringLiteral("Accept-Encoding: gzip")});
      ADD_FAILURE() << "a reply beyond the cap was taken";
    } catch (const InternetError& error) {
      EXPECT_TRUE(error.message().contains(QStringLiteral("larger than 4194304 bytes"))) << error.message().toStdString();
    }
    fake.control(R"({"mode": "normal"})");
  }
  GzipReader bounded(1000);
  // The same limit on the reader alone: of 5000 decoded bytes at most 1000 may be kept.
  bounded.write(gzipMember(QByteArray(5000, 'z')));
  EXPECT_TRUE(bounded.limitExceeded());
  EXPECT_LE(bounded.output().size(), 1000);
}

// A server that keeps a request alive by sending a little now and then cannot
// hold the Quorvane mutex beyond the total time-out.
TEST(CVandrelInternetSession, ARequestEndsAtTheTotalTimeOut) {
  FakeQuorvane fake;
  ASSERT_GT(fake.port(), 0);
  fake.control(R"({"mode": "drip"})");
  QuorvaneEndpoint endpoint = fake.endpoint();
  endpoint.totalTimeout = 2;
  CVandrelInternetSession session(QStringLiteral("test"), endpoint);
  QElapsedTimer timer;
  timer.start();
  try {
    session.get(QStringLiteral("/vandrel/default.rez"));
    ADD_FAILURE() << "the request never ends";
  } catch (const InternetError& error) {
    // timedOut tells this end from other transfer errors, such as a lost connection.
    EXPECT_TRUE(error.timedOut()) << error.message().toStdString();
  }
  // Well above the limit of 2 seconds, so a slow machine does not fail the test.
  EXPECT_LT(timer.elapsed(), 15'000);
  fake.control(R"({"mode": "normal"})");
}

TEST(SmsGateway, EncodesTheTextAndReportsGatewayErrorsAsFailures) {
  testsupport::ProgramFolder folder;
  FakeQuorvane fake;
  ASSERT_GT(fake.port(), 0);
  SmsGatewaySettings settings;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = fake.port();
  settings.username = QStringLiteral("user");
  settings.password = QStringLiteral("pa ss");
  SmsGateway gateway(settings);
  gateway.queueSMS({QStringLiteral("Folder /in stopped"), QStringLiteral("+4512345678")});
  // Returns the number of messages sent, and a sent message leaves the queue.
  EXPECT_EQ(gateway.sendSMS(false), 1);
  EXPECT_EQ(gateway.queued(), 0u);
  const QJsonObject sms = fake.requests().at(0).toObject()[QStringLiteral("query")].toObject();
  EXPECT_EQ(sms[QStringLiteral("message")].toString(), QStringLiteral("Folder /in stopped"));
  // The log shows the text as encoded for the request, while the service above saw it decoded.
  EXPECT_TRUE(testsupport::readFile(folder.file(QStringLiteral("debugLog.txt"))).contains("message=Folder%20%2fin%20stopped"));
  EXPECT_EQ(sms[QStringLiteral("to")].toString(), QStringLiteral("+4512345678"));
  EXPECT_EQ(sms[QStringLiteral("password")].toString(), QStringLiteral("pa ss"));

  fake.control(R"({"sms_status": 500})");
  gateway.queueSMS({QStringLiteral("again"), QStringLiteral("1")});
  // Called with true, the refusal by the gateway reaches the caller as an exception; the log has
  // to name the recipient and the status as well.
  EXPECT_THROW(gateway.sendSMS(true), CWException);
  Logs::instance().close();
  const QString userLog = QString::fromUtf8(testsupport::readFile(folder.file(QStringLiteral("Vandrel.log"))));
  EXPECT_TRUE(userLog.contains(QStringLiteral("SMS to 1 failed, the gateway answered HTTP 500")));
  EXPECT_FALSE(QString::fromUtf8(testsupport::readFile(folder.file(QStringLiteral("debugLog.txt")))).contains(QStringLiteral("pa ss")));
  // The space makes the encoded password differ from the raw one, so the log is searched for both.
  EXPECT_FALSE(QString::fromUtf8(testsupport::readFile(folder.file(QStringLiteral("debugLog.txt")))).contains(QStringLiteral("pa%20ss")));
}

// A gateway that accepts and never answers: the send would wait out its
// twenty seconds, but cancelling it (the test SMS's wait window) aborts the
// transfer at once, as a transfer error.
TEST(SmsGateway, ACancelledSendEndsAtOnceOnAGatewayThatNeverAnswers) {
  testsupport::ProgramFolder folder;
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  SmsGatewaySettings settings;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = silent.port();
  SmsGateway gateway(settings);
  gateway.queueSMS({QStringLiteral("test"), QStringLiteral("+4512345678")});
  std::stop_source cancel;
  // A plain bool is enough: the thread writes it and the test reads it only after join.
  bool thrown = false;
  std::thread send([&] {
    try {
      gateway.sendSMS(true, cancel.get_token());
    } catch (const CWException&) {
      thrown = true;
    }
  });
  // Cancelling before the peer has accepted would test a send that never began, so the connection
  // is waited for first.
  ASSERT_TRUE(testsupport::eventually([&] { return silent.output().contains(QStringLiteral("ACCEPTED")); }, 10'000));
  QElapsedTimer cancelled;
  cancelled.start();
  cancel.request_stop();
  send.join();
  EXPECT_LT(cancelled.elapsed(), 5'000) << "the send ends when cancelled";
  EXPECT_TRUE(thrown);
}
