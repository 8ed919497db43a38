/*
 * Runs the client side of an SMTP session over a MailTransport. connect opens the transport, reads
 * the greeting, sends EHLO and logs in; sendMessage then walks through MAIL FROM, RCPT TO, DATA
 * and the parts of the mail; disconnect ends with QUIT. Commands go out through send, and
 * expectReply waits for the answer through readReply, which overwrites the last-reply fields.
 * Login challenges, the server's AUTH list and the text in fail all come from those fields, so
 * they must be used before the next reply is read. connected_ guards reading and sending, and is
 * cleared where the transport is closed.
 */
#include "mail/SmtpConnection.h"

#include "app/cipher/Base64.h"
#include "app/Logs.h"
#include "mail/Md5Digest.h"
#include "mail/MimeCodecs.h"
#include "mail/WipedBytes.h"
#include "platform/TextCodec.h"

#include <optional>

#include <unistd.h>

namespace {

constexpr MailTransportCodes smtpCodes{541, 545, 546, 547, MailProtocol::Smtp};

// The buffer starts zeroed and gethostname may fill all but its last byte, so even a cut name ends
// in NUL. A failed call or an empty name gives "auto", so EHLO still has an argument.
QString localHostName() {
  char name[260] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return QStringLiteral("auto");
  return platform::fromAnsi(name);
}

}  // namespace

// The transport gets the addresses of these members, not their values, so a later setReplyTimeout,
// setTransferCounter or abort needs no new transport. They must stay declared before transport_,
// to be constructed before it and destroyed after it.
CKWDSMTPConnection::CKWDSMTPConnection(const std::atomic<bool>& connectedFlag)
    : connectedFlag_(connectedFlag),
      transport_(smtpCodes, MailSocketShared{&transferCounter_, &connectedFlag_, &cancel_, &replyTimeoutMs_}),
      ehloHost_(localHostName()) {}

// disconnect raises when QUIT fails, and an exception leaving a destructor would end the program.
// On an open connection this can wait for the reply time-out.
CKWDSMTPConnection::~CKWDSMTPConnection() {
  try {
    disconnect();
  } catch (const MailException&) {
  }
}

void CKWDSMTPConnection::fail(int code) { throwSmtp(code, MailException::facilityInterface, lastReply_); }

void CKWDSMTPConnection::connect(const QString& host, int method, const QString& user, const QString& password, int port,
                                 bool useTls) {
  if (host.isEmpty()) throwSmtp(EINVAL, MailException::facilitySystem, QStringLiteral("no mail server given"));
  // A failed QUIT on the old connection raises here, before the new one is tried.
  if (connected_) disconnect();
  lastReply_.clear();
  lastReplyBytes_.clear();
  lastReplyCode_ = 0;
  // Outside the try block: when opening fails, connected_ is still false and there is no session
  // to end with QUIT.
  transport_.open(host, static_cast<quint16>(port), useTls, security_.tls);
  connected_ = true;
  try {
    if (!expectReply(220)) fail(512);
    greetEsmtp(user, password, method);
  } catch (const CKWDSMTPException&) {
    // A second error from QUIT is dropped so that the caller gets the first one, the reason the
    // connect failed. The answer to QUIT may replace lastReply_, so the refusal has to be read
    // from the exception.
    try {
      disconnect();
    } catch (const MailException&) {
    }
    throw;
  }
}

// Must run straight after the EHLO reply, as AuthAuto picks from the list in lastReplyBytes_. An
// explicit method is used without looking at that list.
smtp::AuthMethod CKWDSMTPConnection::chooseMethod(int method) {
  const QByteArray offered = smtp::authCapability(lastReplyBytes_);
  const auto chosen = method == smtp::AuthAuto ? smtp::pickAuthMechanism(offered) : static_cast<smtp::AuthMethod>(method);
  const bool cleartext = chosen == smtp::AuthLogin || chosen == smtp::AuthPlain;
  // Checked before any credential is sent. With AuthAuto and no TLS, a server listing only LOGIN
  // and PLAIN raises 551 here unless the setting allows it; the session does not go on without a
  // login.
  if (cleartext && !transport_.usesTls() && !security_.allowCleartextPasswords) {
    throwSmtp(551, MailException::facilityInterface, method == smtp::AuthAuto ? QString::fromLatin1(offered) : QStringLiteral("AUTH LOGIN"));
  }
  return chosen;
}

void CKWDSMTPConnection::greetEsmtp(const QString& user, const QString& password, int method) {
  send(QByteArray("EHLO ") + platform::toAnsi(ehloHost_) + "\r\n");
  if (!expectReply(250)) fail(516);
  switch (chooseMethod(method)) {
    case smtp::AuthCramMd5:
      return authenticateCramMd5(user, password);
    case smtp::AuthLogin:
      return authenticateLogin(user, password);
    case smtp::AuthPlain:
      return authenticatePlain(user, password);
    case smtp::AuthNtlm:
      // This client has no NTLM exchange: going on unauthenticated would
      // only fail later, at MAIL FROM, with a less telling reply.
      throwSmtp(537, MailException::facilityInterface);
    // AuthAuto with no known mechanism on offer arrives here as AuthNone, and the session goes on
    // without a login. chooseMethod never returns AuthAuto itself.
    case smtp::AuthNone:
    case smtp::AuthAuto:
      return;
  }
}

void CKWDSMTPConnection::authenticateLogin(const QString& user, const QString& password) {
  send("AUTH LOGIN\r\n");
  if (!expectReply(334)) fail(525);
  if (!smtp::isLoginPrompt(smtp::challengeOf(lastReplyBytes_), "username")) fail(526);
  // The temporary lives until the end of the statement, so its bytes stay valid during the send
  // and are wiped right after it.
  sendSecretLine(WipedBytes(user.toUtf8()).bytes());
  if (!expectReply(334)) fail(527);
  if (!smtp::isLoginPrompt(smtp::challengeOf(lastReplyBytes_), "password")) fail(528);
  sendSecretLine(WipedBytes(password.toUtf8()).bytes());
  if (!expectReply(235)) fail(529);
}

void CKWDSMTPConnection::authenticatePlain(const QString& user, const QString& password) {
  send("AUTH PLAIN\r\n");
  if (!expectReply(334)) fail(530);
  {
    // The block closes before the wait for the reply, so these copies are wiped first and not held
    // for up to the whole time-out.
    WipedBytes name(user.toUtf8());
    WipedBytes secret(password.toUtf8());
    // An empty authorisation identity, the user, the password, NUL-separated.
    WipedBytes credentials(QByteArray(name.bytes().size() + secret.bytes().size() + 2, '\0'));
    // The buffer is already all NUL, so only the names are copied in. User "bob" and password "pw"
    // need 3 + 2 + 2 = 7 bytes: NUL at 0, "bob" from 1, NUL at 4, "pw" from 5.
    std::copy(name.bytes().cbegin(), name.bytes().cend(), credentials.bytes().begin() + 1);
    std::copy(secret.bytes().cbegin(), secret.bytes().cend(), credentials.bytes().begin() + name.bytes().size() + 2);
    sendSecretLine(credentials.bytes());
  }
  if (!expectReply(235)) fail(530);
}

void CKWDSMTPConnection::authenticateCramMd5(const QString& user, const QString& password) {
  send("AUTH CRAM-MD5\r\n");
  if (!expectReply(334)) fail(535);
  QByteArray challenge = smtp::challengeOf(lastReplyBytes_);
  // The digest covers only the challenge bytes before the first NUL.
  if (const qsizetype nul = challenge.indexOf('\0'); nul >= 0) challenge.truncate(nul);
  {
    WipedBytes secret(password.toUtf8());
    WipedBytes name(user.toUtf8());
    const QByteArray digest = CMd5Hasher::hmac(secret.bytes(), challenge).format().toLatin1();
    // The user, a space and the digest, built in place: growing would leave a copy behind.
    WipedBytes response(QByteArray(name.bytes().size() + 1 + digest.size(), ' '));
    std::copy(name.bytes().cbegin(), name.bytes().cend(), response.bytes().begin());
    std::copy(digest.cbegin(), digest.cend(), response.bytes().begin() + name.bytes().size() + 1);
    sendSecretLine(response.bytes());
  }
  if (!expectReply(235)) fail(536);
}

void CKWDSMTPConnection::sendMessage(const CKWDSMTPMessage& message) {
  if (!connected_) throwSmtp(ENOTCONN, MailException::facilitySystem);
  if (message.to.empty()) throwSmtp(552, MailException::facilityInterface, QStringLiteral("no recipient"));
  // An address (from a setting or an item-code list) must not carry a
  // second command or header line.
  const QString& sender = message.from.emailAddress;
  // All addresses are checked before MAIL FROM, so a bad one raises before the server hears of the
  // mail. An empty sender is allowed and gives "MAIL FROM:<>".
  if (!sender.isEmpty() && !isSendableAddress(sender)) throwSmtp(552, MailException::facilityInterface, sender);
  for (const CKWDSMTPAddress& address : message.to) {
    if (!isSendableAddress(address.emailAddress)) throwSmtp(552, MailException::facilityInterface, address.emailAddress);
  }

  send("MAIL FROM:<" + platform::toAnsi(sender) + ">\r\n");
  if (!expectReply(250)) fail(519);
  // The first refused recipient raises and ends the attempt before DATA, so none of the others
  // gets the mail.
  for (const CKWDSMTPAddress& address : message.to) sendRecipient(address);
  send("DATA\r\n");
  if (!expectReply(354)) fail(520);
  try {
    send(message.getHeaderText() + "\r\n");
    if (message.root.getChildCount() > 0 || message.mimeMode()) {
      transmitPart(message.root, true);
    } else {
      send(message.root.getPartBody());
    }
  } catch (const MailException&) {
    // Without the final dot the server drops what it has: a mail that
    // could not be sent whole is not delivered in part.
    transport_.close();
    connected_ = false;
    throw;
  }
  // The leading CR LF puts the dot on a line of its own even when the body did not end with a line
  // end.
  send("\r\n.\r\n");
  if (!expectReply(250)) fail(521);
}

void CKWDSMTPConnection::sendRecipient(const CKWDSMTPAddress& address) {
  send("RCPT TO:<" + platform::toAnsi(address.emailAddress) + ">\r\n");
  // 251 also accepts the recipient: the server will forward the mail.
  if (!expectReplyEither(250, 251)) fail(524);
}

// Sends the tree depth first. The root has no part header because getHeaderText already gave its
// type and boundary. A root with a text and a file goes out as root body, text header and body,
// file header and body, root footer.
void CKWDSMTPConnection::transmitPart(const CKWDSMTPBodyPart& part, bool isRoot) {
  if (!isRoot) send(part.getPartHeader());
  part.writePartBody([this](QByteArrayView bytes) { send(bytes); });
  for (std::size_t i = 0; i < part.getChildCount(); ++i) transmitPart(part.getChild(i), false);
  if (part.getChildCount() > 0) send(part.getPartFooter());
}

void CKWDSMTPConnection::disconnect() {
  // Holds the failure until the transport is closed; raising at once would leave it open. A later
  // failure replaces an earlier one.
  std::optional<CKWDSMTPException> error;
  if (connected_) {
    try {
      send("QUIT\r\n");
    } catch (const CKWDSMTPException& failure) {
      error = failure;
    }
    try {
      if (!expectReply(221)) error = CKWDSMTPException(MailException::makeResult(518, MailException::facilityInterface), lastReply_);
    } catch (const CKWDSMTPException& failure) {
      error = failure;
    }
    connected_ = false;
  }
  transport_.close();
  if (error) {
    debugLog("Warning: throwing CKWDSMTPException for error %08X", error->result());
    throw *error;
  }
}

void CKWDSMTPConnection::send(QByteArrayView bytes) { transport_.send(bytes); }

void CKWDSMTPConnection::sendSecretLine(QByteArrayView secret) {
  // line wipes the Base64 text it is given, and the finished line is wiped when this statement
  // ends.
  send(WipedBytes::line({}, base64::encode(secret)).bytes());
}

void CKWDSMTPConnection::readReply() {
  if (!connected_) throwSmtp(ENOTCONN, MailException::facilitySystem);
  QByteArray text;
  text.reserve(1024);
  char buffer[4095];
  qsizetype unchecked = 0;  // where the first line not yet checked starts
  for (;;) {
    if (!transport_.isReadable(replyTimeoutMs_)) {
      // Keeps what did arrive, so the error can show a partial reply.
      lastReplyBytes_ = text;
      lastReply_ = platform::fromAnsi(text);
      // No refusal but no answer: the log says so, and a late reply is never read as the next one.
      transport_.close();
      connected_ = false;
      throwSmtp(ETIMEDOUT, MailException::facilitySystem, lastReply_);
    }
    const std::size_t received = transport_.receive(buffer, sizeof buffer);
    if (received == 0) throwSmtp(548, MailException::facilityInterface, platform::fromAnsi(text));
    text.append(buffer, static_cast<qsizetype>(received));
    if (text.size() > maxReplyBytes) {
      // The rest of such a reply would be read as the next one.
      transport_.close();
      connected_ = false;
      throwSmtp(EMSGSIZE, MailException::facilitySystem, QStringLiteral("reply over %1 bytes").arg(maxReplyBytes));
    }
    // A line may be split between two receives, so unchecked carries the start of the unfinished
    // line into the next round.
    unchecked = smtp::checkReplyLines(text, unchecked);
    if (unchecked < 0) {
      // Bytes that are no reply: what follows cannot be told apart from the next reply.
      transport_.close();
      connected_ = false;
      throwSmtp(EPROTO, MailException::facilitySystem, platform::fromAnsi(text.left(200)));
    }
    // Everything received so far counts as one reply. That holds because each command waits for
    // its answer before the next is sent.
    if (smtp::isCompleteReply(text)) break;
  }
  lastReplyCode_ = smtp::replyCode(text);
  lastReplyBytes_ = text;
  lastReply_ = platform::fromAnsi(text);
}

// Returns false only for a whole reply with another code; a missing or malformed reply raises from
// readReply. Callers turn false into their own error code.
bool CKWDSMTPConnection::expectReply(int code) {
  readReply();
  return lastReplyCode_ == code;
}

bool CKWDSMTPConnection::expectReplyEither(int code1, int code2) {
  readReply();
  return lastReplyCode_ == code1 || lastReplyCode_ == code2;
}
