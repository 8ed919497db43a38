// The mail peers' faults walked through the real `vandrel -service`: a peer
// (tests/peers/mail_walk_peer.py) is hostile in its first session (closes
// mid-answer, hangs, lies, never stops sending) and then relays to a real
// server (Dovecot for a mail folder, aiosmtpd for alert mails). For each
// fault: the process lives and stops cleanly, its memory stays bounded, the
// failure is in the user log, no mail leaves the server unless it was stored
// whole, and the next session works.
#include "MailFixtures.h"
#include "MailPeers.h"
#include "SeededMailbox.h"
#include "actions/ServiceHome.h"

#include "app/cipher/PasswordCipher.h"
#include "support/PeerProcess.h"
#include "support/ReceivedMail.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::PeerProcess;
using testsupport::VandrelProcess;

// The most memory a faulty peer may make the service hold. AddressSanitizer's
// shadow and freed-block quarantine come on top of the program's own (the
// service peaks near 300 MB under it with a well-behaved peer), while a peer
// that is never cut off still takes gigabytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 maxPeakBytes = qint64(1) << 30;
#else
constexpr qint64 maxPeakBytes = 256 << 20;
#endif
constexpr int faultDoneMs = 60'000;

qint64 peakBytes(pid_t pid) {
  const QByteArray status = testsupport::readFile(QStringLiteral("/proc/%1/status").arg(pid));
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(QString::fromLatin1(status));
  return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

// Short time limits, POP3 passwords outside TLS, and the test's certificate trusted.
void writeMailIni(const ServiceHome& home, const QString& caFile) {
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")),
                         "[Settings]\nmailreplytimeout=2\nmailcleartextpasswords=1\nmailcafile=" + caFile.toUtf8() + "\n");
}

// The hostile peer relaying to `relayTo`; inside TLS with `certAndKey`.
std::unique_ptr<PeerProcess> startWalkPeer(const char* protocol, const char* fault, int relayTo,
                                           const QStringList& certAndKey) {
  QStringList arguments{QStringLiteral("--protocol"), QLatin1String(protocol), QStringLiteral("--fault"),
                        QLatin1String(fault), QStringLiteral("--to"), QString::number(relayTo)};
  if (!certAndKey.isEmpty()) arguments << QStringLiteral("--cert") << certAndKey[0] << QStringLiteral("--key") << certAndKey[1];
  return std::make_unique<PeerProcess>(QStringLiteral("mail_walk_peer.py"), arguments);
}

std::string caseName(const char* fault, bool tls) {
  return QString::fromLatin1(fault).replace(u'-', u'_').toStdString() + (tls ? "_tls" : "");
}

// After the peer's hostile session: the process lives within its memory bound and stops cleanly.
void expectAliveBoundedAndStopped(VandrelProcess& vandrel) {
  const qint64 peak = peakBytes(vandrel.pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, maxPeakBytes) << "peak resident bytes";
  ServiceHome::stop(vandrel);
}

struct Pop3Fault {
  const char* fault;
  const char* logged;  // in the user log's mailbox failure; empty: no failure
  QList<int> stored;   // the hostile session's mails stored whole (and only those deleted)
  bool tls = false;
};

class Pop3PeerWalk : public testing::TestWithParam<Pop3Fault> {};

TEST_P(Pop3PeerWalk, TheFaultEndsTheSessionNoMailIsLostAndTheNextFetchWorks) {
  const Pop3Fault c = GetParam();
  ServiceHome home;
  mailtest::SeededMailbox mailbox;
  const QByteArray real = "%PDF-real mail";
  mailbox.start({mailtest::mailWith("real-1", "text", {{"real-1.pdf", real}}),
                 mailtest::mailWith("real-2", "text", {{"real-2.pdf", real}})});
  const auto peer = startWalkPeer("pop3", c.fault, c.tls ? mailbox.tlsPort() : mailbox.plainPort(),
                                  c.tls ? QStringList{mailbox.cert(), mailbox.key()} : QStringList{});
  const CheckCase fetch{"Fetch", actiontest::noProjectCode,
                        "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"" + QByteArray::number(peer->port()) +
                            "\" emailssl=\"" + QByteArray(c.tls ? "1" : "0") + "\" emailusername=\"" +
                            mailtest::user.toLatin1() + "\" emailpasswordc2=\"" + encodePassword(mailtest::password).toLatin1() +
                            "\" filenameid=\"0\" filenameregex=\".*\" filenamefield=\"0\"",
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&fetch}, "mailpollinterval=\"500\"");
  writeMailIni(home, mailbox.cert());
  VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  ASSERT_TRUE(eventually([&] { return peer->output().contains(QStringLiteral("FAULT DONE")); }, faultDoneMs))
      << home.trace().right(4000).toStdString();
  const QString out = home.path(QStringLiteral("out"));
  // The peer is well again: the next fetch empties the real mailbox.
  EXPECT_TRUE(eventually([&] {
    return QFile::exists(out + QStringLiteral("/real-1.pdf")) && QFile::exists(out + QStringLiteral("/real-2.pdf")) &&
           mailbox.mailsOnServer() == 0;
  }, 60'000)) << home.trace().right(4000).toStdString();
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/real-2.pdf")), real);
  const QString log = home.userLog();
  const QString failure = QStringLiteral("Could not fetch mail from 127.0.0.1 for ") + home.path(QStringLiteral("in-Fetch/")) +
                          QStringLiteral(": ");
  if (*c.logged) {
    EXPECT_TRUE(log.contains(failure + QLatin1String(c.logged))) << log.toStdString();
  } else {
    EXPECT_FALSE(log.contains(failure)) << log.toStdString();
  }
  const QString commands = peer->output();
  for (const int n : {1, 2}) {
    SCOPED_TRACE(n);
    const QString name = out + QStringLiteral("/fake-%1.pdf").arg(n);
    const bool stored = c.stored.contains(n);
    EXPECT_EQ(QFile::exists(name), stored);
    if (stored) {
      EXPECT_EQ(testsupport::readFile(name), "%PDF-fake " + QByteArray::number(n).repeated(300));
    }
    EXPECT_EQ(commands.contains(QStringLiteral("CMD DELE %1\n").arg(n)), stored) << commands.toStdString();
  }
  // QUIT ends a session whose replies were all read, refused ones ("Unexpected
  // ... response") included; a broken one is closed without it (a silent
  // server would make QUIT wait too).
  const bool whole = !*c.logged || QLatin1String(c.logged).startsWith(QLatin1String("Unexpected"));
  EXPECT_EQ(commands.contains(QStringLiteral("CMD QUIT\n")), whole) << commands.toStdString();
  expectAliveBoundedAndStopped(vandrel);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Pop3PeerWalk,
    testing::Values(
                    Pop3Fault{"close-greeting", "A graceful disconnect had occurred", {}},
                    Pop3Fault{"close-after-user", "A graceful disconnect had occurred", {}},
                    Pop3Fault{"close-after-pass", "A graceful disconnect had occurred", {}},
                    Pop3Fault{"close-mid-list", "A graceful disconnect had occurred", {}},
                    Pop3Fault{"close-mid-uidl", "A graceful disconnect had occurred", {}},
                    Pop3Fault{"close-mid-retr", "A graceful disconnect had occurred", {}},
                    Pop3Fault{"hang-greeting", "Connection timed out", {}},
                    Pop3Fault{"hang-mid-retr", "Failed to receive RETR response", {}},
                    Pop3Fault{"retr-longer", "", {1, 2}},
                    Pop3Fault{"retr-shorter", "", {1, 2}},
                    Pop3Fault{"list-count", "Unexpected LIST response", {1}},
                    Pop3Fault{"uidl-twice", "Unexpected UIDL response", {}},
                    Pop3Fault{"no-line-end", "Connection timed out", {}},
                    Pop3Fault{"size-2-63", "", {1, 2}},
                    Pop3Fault{"no-dot", "Failed to receive LIST response", {}},
                    Pop3Fault{"huge-answer", "Message too long", {}},
                    Pop3Fault{"endless-line", "Message too long", {}},
                    Pop3Fault{"endless-message", "Message too long", {}},
                    // Inside TLS: a close without close_notify, silence and a flood.
                    Pop3Fault{"close-mid-retr", "Failed to receive data via SSL", {}, true},
                    Pop3Fault{"hang-mid-retr", "Failed to receive RETR response", {}, true},
                    Pop3Fault{"endless-message", "Message too long", {}, true}),
    [](const testing::TestParamInfo<Pop3Fault>& caseInfo) { return caseName(caseInfo.param.fault, caseInfo.param.tls); });

struct SmtpFault {
  const char* fault;
  const char* logged;  // in the user log's line of the alert mail that could not be sent
  bool tls = false;
};

class SmtpPeerWalk : public testing::TestWithParam<SmtpFault> {};

// Two mail folders whose server is not there raise an alert mail each: the
// first meets the fault, the second goes out through the well peer.
TEST_P(SmtpPeerWalk, TheFaultFailsOneAlertMailAndTheNextOneArrives) {
  const SmtpFault c = GetParam();
  ServiceHome home;
  const QString received = home.path(QStringLiteral("smtp"));
  QDir().mkpath(received);
  const mailtest::MailFolder certificates;
  ASSERT_TRUE(certificates.certificateMade()) << certificates.certificateError();
  const QStringList certAndKey = c.tls ? QStringList{certificates.cert(), certificates.key()} : QStringList{};
  QStringList smtpArguments{QStringLiteral("--out"), received, QStringLiteral("--mechanisms"), {}};
  if (c.tls) smtpArguments << QStringLiteral("--cert") << certAndKey[0] << QStringLiteral("--key") << certAndKey[1];
  PeerProcess smtp(QStringLiteral("smtp_peer.py"), smtpArguments);
  const auto peer = startWalkPeer("smtp", c.fault, smtp.port(), certAndKey);
  const QByteArray broken = "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"1\" emailusername=\"u\" emailpasswordc2=\"" +
                            encodePassword(QStringLiteral("p")).toLatin1() +
                            "\" emailalertoptions=\"13\" emailalertto=\"ops@example.com\" emailalertdelay=\"0\"";
  const QByteArray move = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>";
  const CheckCase first{"First", actiontest::noProjectCode, broken, move, {}};
  const CheckCase second{"Second", actiontest::noProjectCode, broken, move, {}};
  home.writeSettings({&first, &second}, "mailpollinterval=\"500\" enableemail=\"1\" emailserver=\"127.0.0.1\" emailport=\"" +
                                            QByteArray::number(peer->port()) +
                                            "\" emailssl=\"" + QByteArray(c.tls ? "1" : "0") +
                                            "\" emailfrom=\"vandrel@example.com\" emailsubject=\"Vandrel alert\"");
  writeMailIni(home, certificates.cert());
  VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  ASSERT_TRUE(eventually([&] { return peer->output().contains(QStringLiteral("FAULT DONE")); }, faultDoneMs))
      << home.trace().right(4000).toStdString();
  EXPECT_TRUE(home.userLogShows(QStringLiteral("Alert mail to ops@example.com could not be sent: ") + QLatin1String(c.logged)))
      << home.userLog().toStdString();
  EXPECT_TRUE(eventually([&] { return !testsupport::mailsIn(received).isEmpty(); }, 60'000))
      << home.trace().right(4000).toStdString();
  // A broken session is closed without QUIT (a silent server would make it wait too).
  EXPECT_FALSE(peer->output().contains(QStringLiteral("CMD QUIT\n"))) << peer->output().toStdString();
  expectAliveBoundedAndStopped(vandrel);
}

INSTANTIATE_TEST_SUITE_P(Faults, SmtpPeerWalk,
                         testing::Values(
                                         SmtpFault{"close-greeting", "A graceful disconnect had occurred"},
                                         SmtpFault{"close-after-ehlo", "A graceful disconnect had occurred"},
                                         SmtpFault{"close-after-data", "A graceful disconnect had occurred"},
                                         SmtpFault{"hang-greeting", "Connection timed out"},
                                         SmtpFault{"hang-after-data", "Connection timed out"},
                                         SmtpFault{"garbage-after-250", "Protocol error"},
                                         SmtpFault{"no-line-end", "Connection timed out"},
                                         SmtpFault{"huge-answer", "Message too long"},
                                         SmtpFault{"endless-line", "Message too long"},
                                         SmtpFault{"endless-answer", "Message too long"},
                                         // Inside TLS: a close without close_notify, silence and a flood.
                                         SmtpFault{"close-after-data", "Failed to receive data via SSL", true},
                                         SmtpFault{"hang-after-data", "Connection timed out", true},
                                         SmtpFault{"endless-answer", "Message too long", true}),
                         [](const testing::TestParamInfo<SmtpFault>& caseInfo) {
                           return caseName(caseInfo.param.fault, caseInfo.param.tls);
                         });

}  // namespace
