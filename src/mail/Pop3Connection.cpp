/*
 * Runs a POP3 session as a strict exchange: command() sends one line, readReply() collects bytes
 * until the expected terminator, and the pop3 helpers judge and parse them. connect() comes first;
 * after it a listing runs STAT if that is still to do, and sizes and ids stay cached until
 * disconnect(). Replies do not name the command they answer, so after a time-out or an oversized
 * reply readReply() closes the transport rather than let the remainder pass for the next reply.
 */
#include "mail/Pop3Connection.h"

#include "app/CWException.h"
#include "mail/Pop3Replies.h"
#include "mail/WipedBytes.h"

#include <exception>

namespace {

constexpr MailTransportCodes pop3Codes{575, 579, 580, 582, MailProtocol::Pop3};
constexpr qsizetype receiveSize = 4096;
// The terminator is searched in the new bytes and this many before them.
constexpr qsizetype terminatorOverlap = 100;

bool hasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

}  // namespace

CKWDPOP3Connection::CKWDPOP3Connection(const std::atomic<bool>& connectedFlag)
    : connectedFlag_(connectedFlag),
      transport_(pop3Codes, MailSocketShared{&transferCounter_, &connectedFlag_, &cancel_, &replyTimeoutMs_}) {}

CKWDPOP3Connection::~CKWDPOP3Connection() {
  try {
    disconnect(true);
  } catch (const std::exception&) {
  }
}

void CKWDPOP3Connection::fail(int code) { throwPop3(code, MailException::facilityInterface, lastReply_); }

void CKWDPOP3Connection::connect(const QString& host, const QString& user, const QString& password, int port, int method,
                                 bool useTls) {
  // Without QUIT the server does not carry out the deletions marked in the old session.
  if (connected_) disconnect(false);
  lastReply_.clear();
  if (method != loginUserPass) throwPop3(EINVAL, MailException::facilitySystem, QStringLiteral("login method %1").arg(method));
  // USER and PASS carry the password as it is.
  if (!useTls && !security_.allowCleartextPasswords) throwPop3(583, MailException::facilityInterface, host);
  if (hasLineBreak(user) || hasLineBreak(password)) {
    throwPop3(562, MailException::facilityInterface, QStringLiteral("the user name or password holds a line break"));
  }
  transport_.open(host, static_cast<quint16>(port), useTls, security_.tls);
  // Set before the greeting is read, since command() and readReply() throw ENOTCONN while it is
  // clear.
  connected_ = true;
  try {
    expectLoginReply();
    command(WipedBytes::line("USER ", user.toUtf8()).bytes());
    expectLoginReply();
    command(WipedBytes::line("PASS ", password.toUtf8()).bytes());
    expectLoginReply();
  } catch (const CKWDPOP3Exception&) {
    // A refused login still gets its QUIT; after a time-out readReply() has cleared connected_ and
    // only the clean-up runs. An error in here is dropped so that the caller sees the login's.
    try {
      disconnect(true);
    } catch (const std::exception&) {
    }
    throw;
  }
}

void CKWDPOP3Connection::disconnect(bool graceful) {
  // Holds an error of the QUIT exchange until the transport is closed and the caches are empty; a
  // failure in reading replaces one in sending.
  std::exception_ptr error;
  if (connected_ && graceful) {
    try {
      command("QUIT\r\n");
    } catch (const CKWDPOP3Exception&) {
      error = std::current_exception();
    }
    try {
      if (!readCommandReply()) {
        error = std::make_exception_ptr(
            CKWDPOP3Exception(MailException::makeResult(563, MailException::facilityInterface), lastReply_));
      }
    } catch (const std::exception&) {
      error = std::current_exception();
    }
  }
  connected_ = false;
  transport_.close();
  // messageCount_ may keep its old value, as loadIds() uses it only after STAT has run again.
  statusDone_ = sizesLoaded_ = idsLoaded_ = false;
  sizes_.clear();
  ids_.clear();
  if (error) std::rethrow_exception(error);
}

void CKWDPOP3Connection::command(const QByteArray& text) {
  if (!connected_) throwPop3(ENOTCONN, MailException::facilitySystem);
  transport_.send(text);
}

void CKWDPOP3Connection::getMailboxStatus(int& count, std::uint64_t& bytes) {
  command("STAT\r\n");
  QByteArray reply;
  if (!readReply(reply, pop3::lineEnd, ReplyText::Whole, maxLineReplyBytes)) fail(573);
  if (!pop3::isPositive(reply)) fail(565);
  const auto status = pop3::parseStat(reply);
  if (!status) fail(565);
  count = messageCount_ = status->count;
  bytes = status->bytes;
  statusDone_ = true;
}

QByteArray CKWDPOP3Connection::readListing(const QByteArray& verb, int incompleteCode, int negativeCode) {
  if (!statusDone_) {
    int count = 0;
    std::uint64_t bytes = 0;
    getMailboxStatus(count, bytes);
  }
  command(verb);
  QByteArray reply;
  if (!readReply(reply, pop3::listEnd, ReplyText::Whole, maxListingBytes)) fail(incompleteCode);
  if (!pop3::isPositive(reply)) fail(negativeCode);
  return reply;
}

void CKWDPOP3Connection::loadSizes() {
  auto sizes = pop3::parseList(readListing("LIST\r\n", 571, 569));
  if (!sizes) fail(569);
  sizes_ = std::move(*sizes);
  sizesLoaded_ = true;
}

void CKWDPOP3Connection::loadIds() {
  const QByteArray reply = readListing("UIDL\r\n", 572, 567);  // sets the message count first
  // The listing is read in a statement of its own: as an argument of this call it might be
  // evaluated after messageCount_, before STAT has set that.
  auto ids = pop3::parseUidl(reply, messageCount_);
  if (!ids) fail(567);
  ids_ = std::move(*ids);
  idsLoaded_ = true;
}

std::uint64_t CKWDPOP3Connection::getMessageSize(int n) {
  if (!sizesLoaded_) loadSizes();
  // A listing shorter than the count the server gave is its fault, not ours.
  if (n < 1 || static_cast<std::size_t>(n) > sizes_.size()) fail(569);
  return sizes_[static_cast<std::size_t>(n - 1)];
}

QString CKWDPOP3Connection::getMessageUid(int n) {
  if (!idsLoaded_) loadIds();
  if (n < 1 || n > ids_.size()) fail(567);
  return ids_[n - 1];
}

void CKWDPOP3Connection::getMessageHeader(int n, QByteArray& bytes) {
  // Asked for before TOP goes out, because it may send STAT and LIST itself. A mail listed with
  // 1,000 bytes gets 2 * 1,000 + 1,048,576 = 1,050,576, unless maxMessageBytes_ is lower.
  const qsizetype limit = pop3::messageReplyLimit(getMessageSize(n), maxMessageBytes_);
  command(QByteArray("TOP ") + QByteArray::number(n) + " 0\r\n");
  readMessageReply(bytes, limit);
}

void CKWDPOP3Connection::retrieve(int n, QByteArray& bytes) {
  // A server that never ends the mail is cut off near the size it listed, not at the client's limit.
  const qsizetype limit = pop3::messageReplyLimit(getMessageSize(n), maxMessageBytes_);
  command(QByteArray("RETR ") + QByteArray::number(n) + "\r\n");
  debugLog("CKWDPOP3Connection::Retrieve mail %i retrieved", n);
  readMessageReply(bytes, limit);
}

void CKWDPOP3Connection::deleteMessage(int n) {
  // LIST leaves out mails already marked as deleted, and sizes_ is indexed by listing order.
  // Loaded after mail 2 of 3 was deleted, sizes_[1] would hold the size of mail 3, so the listing
  // has to come before the first DELE.
  if (!sizesLoaded_) loadSizes();
  command(QByteArray("DELE ") + QByteArray::number(n) + "\r\n");
  if (!readCommandReply()) fail(566);
}

void CKWDPOP3Connection::readMessageReply(QByteArray& bytes, qsizetype limit) {
  QByteArray reply;
  // The 570 raised inside the try is caught below as well, so a time-out, a lost connection and an
  // oversized reply all hand over the part that came, provided it began with "+OK".
  try {
    if (!readReply(reply, pop3::listEnd, ReplyText::FirstLine, limit)) fail(570);
  } catch (...) {
    // The caller may still make use of what had arrived.
    bytes = pop3::isPositive(reply) ? pop3::messageOf(reply) : QByteArray();
    throw;
  }
  if (!pop3::isPositive(reply)) fail(560);
  bytes = pop3::messageOf(reply);
}

void CKWDPOP3Connection::expectLoginReply() {
  QByteArray reply;
  // A reply that never came is no refusal: the log says the server did not answer.
  if (!readReply(reply, pop3::lineEnd, ReplyText::Whole, maxLineReplyBytes)) {
    throwPop3(ETIMEDOUT, MailException::facilitySystem, lastReply_);
  }
  if (!pop3::isPositive(reply)) fail(562);
}

// False means a refusal or a reply that never came; in the second case connected_ is already clear
// and the next command fails with ENOTCONN.
bool CKWDPOP3Connection::readCommandReply() {
  QByteArray reply;
  return readReply(reply, pop3::lineEnd, ReplyText::Whole, maxLineReplyBytes) && pop3::isPositive(reply);
}

// In FirstLine mode a reply cut off before its first CR leaves an empty text.
void CKWDPOP3Connection::storeLastReply(const QByteArray& buffer, ReplyText mode) {
  lastReply_ = pop3::replyText(mode == ReplyText::FirstLine ? pop3::firstLine(buffer) : buffer);
}

bool CKWDPOP3Connection::readReply(QByteArray& buffer, QByteArrayView terminator, ReplyText mode, qsizetype limit) {
  if (!connected_) throwPop3(ENOTCONN, MailException::facilitySystem);
  buffer.clear();
  char chunk[receiveSize];
  for (;;) {
    if (!transport_.isReadable(replyTimeoutMs_)) {
      storeLastReply(buffer, mode);
      // A late reply would be read as the next one, and QUIT would wait a second time-out.
      connected_ = false;
      transport_.close();
      return false;
    }
    if (!connectedFlag_.load()) throwW("User pressed disconnect");
    const std::size_t received = transport_.receive(chunk, sizeof chunk);
    if (received == 0) throwPop3(574, MailException::facilityInterface, lastReply_);
    // Taken before the append. With 4,096 bytes held the search starts at 3,996, so a terminator
    // begun in the last read is found; on the first read the value is negative and hasTerminator()
    // raises it to 0.
    const qsizetype searchFrom = buffer.size() - terminatorOverlap;
    buffer.append(chunk, static_cast<qsizetype>(received));
    if (buffer.size() > limit) {
      // The rest of such a reply would be read as the next one.
      connected_ = false;
      transport_.close();
      throwPop3(EMSGSIZE, MailException::facilitySystem, QStringLiteral("reply over %1 bytes").arg(limit));
    }
    if (pop3::hasTerminator(buffer, searchFrom, terminator)) break;
  }
  storeLastReply(buffer, mode);
  return true;
}
