// Dovecot on 127.0.0.1 with seeded mails, reached by POP3 inside TLS with a
// certificate of the test's own (dovecot_peer.py).
#pragma once

#include "MailPeers.h"

#include "app/CWException.h"
#include "mail/MailException.h"
#include "mail/Pop3Connection.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace mailtest {

class SeededMailbox {
 public:
  // Starts the server with `mails` in the mailbox; a fatal failure when it cannot.
  void start(const QList<QByteArray>& mails) {
    ASSERT_TRUE(certificates_.certificateMade()) << certificates_.certificateError();
    QStringList arguments{QStringLiteral("--cert"), certificates_.cert(), QStringLiteral("--key"), certificates_.key(),
                          QStringLiteral("--seed")};
    for (qsizetype i = 0; i < mails.size(); ++i) {
      const QString path = certificates_.file(QStringLiteral("seed%1.eml").arg(i));
      testsupport::writeFile(path, mails[i]);
      arguments << path;
    }
    dovecot_ = std::make_unique<testsupport::PeerProcess>(QStringLiteral("dovecot_peer.py"), arguments, 20'000);
    ASSERT_TRUE(testsupport::eventually([&] { return dovecot_->output().startsWith(QStringLiteral("POP3S ")); }, 5'000));
    tlsPort_ = dovecot_->output().mid(6).trimmed().toInt();
  }
  int tlsPort() const { return tlsPort_; }
  int plainPort() const { return dovecot_->port(); }
  QString cert() const { return certificates_.cert(); }
  QString key() const { return certificates_.key(); }
  // Clients trust the test's certificate.
  MailSecurity security() const {
    MailSecurity security;
    security.tls.caFile = cert();
    return security;
  }
  // -1 while the server cannot be asked.
  int mailsOnServer() const try {
    const std::atomic<bool> connected{true};
    CKWDPOP3Connection connection(connected);
    connection.setSecurity(security());
    connection.connect(QStringLiteral("127.0.0.1"), user, password, tlsPort_, 0, true);
    int count = -1;
    std::uint64_t bytes = 0;
    connection.getMailboxStatus(count, bytes);
    connection.disconnect(true);
    return count;
  } catch (const MailException&) {
    return -1;
  } catch (const CWException&) {
    return -1;
  }

 private:
  MailFolder certificates_;
  std::unique_ptr<testsupport::PeerProcess> dovecot_;
  int tlsPort_ = 0;
};

}  // namespace mailtest
