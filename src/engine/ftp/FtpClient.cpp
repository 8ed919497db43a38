/*
 * Runs an FTP session: one control connection for the dialogue and a fresh data connection for
 * each listing, download or upload. connect has to succeed first; it secures the connection if
 * asked, logs in, reads the features and sets binary mode. Operations on the server start with
 * begin and a check of their arguments, then send commands, and transfer is the one path that
 * moves data. Network and local file errors end as an FtpResult with a text. Where the dialogue
 * may be out of step, the control connection is closed, and later operations report NotConnected
 * until the next connect.
 */
#include "engine/ftp/FtpClient.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "engine/ftp/FileStreams.h"
#include "engine/ftp/FtpListing.h"
#include "engine/ftp/FtpNames.h"
#include "platform/AtomicFile.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace ftp {

using platform::net::NetError;
using platform::net::Socket;

namespace {

constexpr std::size_t transferChunk = 256 * 1024;
// How long the server gets to confirm an ABOR before the control connection is dropped.
constexpr int abortReplyMs = 3000;

// Zero and negative values both mean unset: 0 with fallback 5 gives 5, while 7 stays 7.
int orDefault(int seconds, int fallback) { return seconds > 0 ? seconds : fallback; }

// Plain I/O errors leave the switch and become TransferFailed, which connect turns into
// ConnectFailed.
FtpResult resultOf(const NetError& error) {
  switch (error.kind()) {
    case NetError::Kind::Timeout:
      return FtpResult::Timeout;
    case NetError::Kind::Cancelled:
      return FtpResult::Aborted;
    case NetError::Kind::Tls:
      return FtpResult::TlsFailed;
    case NetError::Kind::Resolve:
    case NetError::Kind::Connect:
      return FtpResult::ConnectFailed;
    case NetError::Kind::Io:
      break;
  }
  return FtpResult::TransferFailed;
}

// A cancel or a time-out leaves the server mid-transfer: it is told with ABOR.
bool interrupted(const NetError& error) {
  return error.kind() == NetError::Kind::Cancelled || error.kind() == NetError::Kind::Timeout;
}

QString failureText(const QString& what, const NetError& error) {
  return QStringLiteral("%1: %2").arg(what, QString::fromUtf8(error.what()));
}

// Compares addresses without ports, because a data connection comes from another port than the
// control connection.
bool sameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  return Socket::addressText(a) == Socket::addressText(b);
}

}  // namespace

// The data connection of one transfer: a passive connection or an active listener.
class FtpClient::DataConnection {
 public:
  // Used in active mode only, and closed as soon as the server has connected.
  Socket listener;
  Socket socket;
};

FtpClient::FtpClient() = default;

// Can block for a moment, as disconnect sends QUIT and waits up to three seconds for the answer.
FtpClient::~FtpClient() { disconnect(); }

// Call this while disconnected: the context is dropped and built anew by connect, and a session
// with private data needs it for each transfer.
void FtpClient::setTls(FtpTls tls, const platform::net::TlsOptions& options) {
  tls_ = tls;
  tlsOptions_ = options;
  tlsContext_.reset();
}

void FtpClient::setLogCallback(LogCallback callback) {
  // log holds the same mutex while it runs the callback, so a callback must not set the log
  // itself.
  std::lock_guard lock(logMutex_);
  logCallback_ = std::move(callback);
}

bool FtpClient::setLogFile(const QString& path) {
  // Readable by the owner only, and appended to. It is opened before the old log is replaced, so a
  // path that cannot be opened leaves the old log in use.
  const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::lock_guard lock(logMutex_);
  logFile_.reset(::fdopen(fd, "a"));
  return logFile_ != nullptr;
}

// Matches the whole verb in either case: "pass abc" becomes "PASS ****", while "PASSIVE" stays.
// The length test comes first, because at(4) needs a fifth character.
QString FtpClient::masked(const QString& command) {
  for (const char* secret : {"PASS", "ACCT"}) {
    if (command.startsWith(QLatin1String(secret), Qt::CaseInsensitive) &&
        (command.size() == 4 || command.at(4) == QLatin1Char(' '))) {
      return QLatin1String(secret) + QStringLiteral(" ****");
    }
  }
  return command;
}

void FtpClient::log(const QString& line) {
  std::lock_guard lock(logMutex_);
  if (logCallback_) logCallback_(line);
  if (logFile_) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), logFile_.get());
    // Flushed after each line, so the log is complete up to the last command even if the program
    // dies.
    std::fflush(logFile_.get());
  }
}

// Only raises the flag; the socket call under way ends with a Cancelled error, and the operation
// then returns Aborted. begin lowers the flag again, so an abort raised between two operations has
// no effect on the next.
void FtpClient::abort() { cancel_.raise(); }

// Clears the last reply as well as the cancel flag. withNameForms decides by that reply code and
// must not see the answer to an earlier operation.
FtpResult FtpClient::begin() {
  cancel_.reset();
  lastReplyCode_ = 0;
  lastReplyText_.clear();
  if (!control_.isOpen()) return fail(FtpResult::NotConnected, QStringLiteral("not connected"));
  return FtpResult::Ok;
}

// Leaves lastError_ alone, so that text means something only after a failed result.
FtpResult FtpClient::succeed() {
  lastResult_ = FtpResult::Ok;
  return FtpResult::Ok;
}

FtpResult FtpClient::fail(FtpResult result, const QString& text) {
  lastResult_ = result;
  lastError_ = text;
  debugLog("ftp error %i %s", static_cast<int>(result), text);
  return result;
}

// The server has given a complete answer, so the dialogue is still in step and the connection
// stays open, unlike in failNet.
FtpResult FtpClient::failReply(const Reply& reply, const QString& what) {
  return fail(FtpResult::Refused, QStringLiteral("%1: %2").arg(what, reply.text));
}

FtpResult FtpClient::failNet(const NetError& error, const QString& what) {
  // A reply still owed (time-out, abort) or a broken connection puts the dialogue out of step:
  // the connection is dropped and the caller connects afresh. Transfers resynchronise with ABOR instead.
  control_.close();
  return fail(resultOf(error), failureText(what, error));
}

// The log gets the masked text, the server the real one. Names go out in UTF-8 unless
// withNameForms has switched to Windows-1252, and even then in UTF-8 if the command has no such
// form.
void FtpClient::sendCommand(const QString& command) {
  log(QStringLiteral("> ") + masked(command));
  const QByteArray line = (windows1252Names_ ? windows1252(command).value_or(command.toUtf8()) : command.toUtf8()) + "\r\n";
  control_.writeAll(line.constData(), static_cast<std::size_t>(line.size()), sendMs(), cancel_);
}

// Each reply replaces the last code and text, including those the caller goes on to skip. replies_
// lives across calls, which is why connect and disconnect clear it.
FtpClient::Reply FtpClient::readReply(int timeoutMs) {
  const Reply reply = replies_.read(
      [&](char* buffer, std::size_t size) { return control_.readSome(buffer, size, timeoutMs, cancel_); },
      [&](const QString& line) { log(QStringLiteral("< ") + line); });
  lastReplyCode_ = reply.code;
  lastReplyText_ = reply.text;
  return reply;
}

// For commands without a data connection. openData reads the answer to a transfer command itself,
// because there the preliminary reply is the signal to go on.
FtpClient::Reply FtpClient::command(const QString& text) {
  sendCommand(text);
  Reply reply = readReply(receiveMs());
  while (reply.kind() == 1) reply = readReply(receiveMs());  // a preliminary answer to a simple command
  return reply;
}

// A line break inside a name would end the command early and make the server read the rest as
// another command. The refusal is reported with the break replaced: "a", newline, "b" appears as
// "a?b".
bool FtpClient::checkArgument(const QString& argument) {
  if (argument.contains(QLatin1Char('\r')) || argument.contains(QLatin1Char('\n')) || argument.contains(QChar(0))) {
    fail(FtpResult::InvalidArgument, QStringLiteral("invalid name %1").arg(QString(argument).replace(QRegularExpression(QStringLiteral("[\\r\\n]")), QStringLiteral("?"))));
    return false;
  }
  return true;
}

// Tries again only after a permanent refusal (5xx) and only if the name has a Windows-1252 form; a
// 4xx is temporary and returned as it is. `operation` can run twice, so it has to reset what its
// first run left, as readDirectory does with its buffer.
FtpResult FtpClient::withNameForms(const QString& name, const std::function<FtpResult()>& operation) {
  const FtpResult result = operation();
  if (result != FtpResult::Refused || lastReplyCode_ / 100 != 5 || !hasWindows1252Form(name)) return result;
  log(QStringLiteral("(again with the name in Windows-1252)"));
  // Holds for the second run only. An operation must turn errors into results, since an exception
  // would skip the line that clears the flag.
  windows1252Names_ = true;
  const FtpResult again = operation();
  windows1252Names_ = false;
  return again;
}

// expectedKind is the first digit of the reply code: 2 for a finished command, 3 for RNFR, which
// waits for its second half.
FtpResult FtpClient::simpleCommand(const QString& text, int expectedKind, const QString& what) {
  try {
    const Reply reply = command(text);
    if (reply.kind() != expectedKind) return failReply(reply, what);
    return succeed();
  } catch (const NetError& error) {
    return failNet(error, what);
  }
}

// The order matters: AUTH TLS comes before the login so that the password travels encrypted, and
// the protection of data connections is settled before any transfer. A failure on the way closes
// the control connection, so no half-prepared session passes the check in begin.
FtpResult FtpClient::connect() {
  disconnect();
  cancel_.reset();
  // A failure of this connect must not quote the last session's answer.
  lastReplyCode_ = 0;
  lastReplyText_.clear();
  timeouts_.connectSeconds = orDefault(timeouts_.connectSeconds, 5);
  timeouts_.sendSeconds = orDefault(timeouts_.sendSeconds, 20);
  timeouts_.receiveSeconds = orDefault(timeouts_.receiveSeconds, 20);
  features_.clear();
  serverInfo_ = {};
  privateData_ = false;
  replies_.clear();
  // These values go into the login commands as they are, so they need the same check as file
  // names.
  for (const QString& text : {host_, user_, password_, proxy_.user, proxy_.password, proxy_.host}) {
    if (!checkArgument(text)) return lastResult_;
  }
  // The host to connect to comes from the plan, since with a proxy it need not be the server
  // itself.
  const FtpLoginPlan plan = planLogin({host_, user_, password_, port_}, proxy_);
  try {
    // Kept across reconnects until setTls drops it.
    if (tls_ == FtpTls::Explicit && !tlsContext_) tlsContext_ = std::make_unique<platform::net::TlsContext>(tlsOptions_);
    control_ = Socket::connect(plan.connectHost, static_cast<quint16>(plan.connectPort), connectMs(), cancel_);
    Reply greeting = readReply(connectMs());
    while (greeting.kind() == 1) greeting = readReply(connectMs());
    // Preliminary greetings were read away above. Anything else but 220, such as 421, means that
    // the server offers no session now.
    if (greeting.code != 220) {
      control_.close();
      return fail(FtpResult::ConnectFailed, QStringLiteral("connect: %1").arg(greeting.text));
    }
    serverInfo_ = {greeting.text, greeting.code, plan.connectPort};
    if (tls_ == FtpTls::Explicit) {
      const Reply auth = command(QStringLiteral("AUTH TLS"));
      if (auth.code != 234) {
        control_.close();
        return fail(FtpResult::TlsFailed, QStringLiteral("AUTH TLS: %1").arg(auth.text));
      }
      // Data connections are opened by bare address, so the name for their TLS handshake is kept
      // here.
      tlsPeerName_ = plan.connectHost;
      // Sessions of an earlier connection must not be offered on the data connections of this one.
      tlsContext_->forgetSessions();
      control_.startTls(*tlsContext_, tlsPeerName_, nullptr, connectMs(), cancel_);
    }
    if (const FtpResult result = login(plan); result != FtpResult::Ok) {
      control_.close();
      return result;
    }
    if (tls_ == FtpTls::Explicit) {
      if (const FtpResult result = securePrivateData(); result != FtpResult::Ok) {
        control_.close();
        return result;
      }
    }
    // Only informative: a refusal is ignored, though a broken connection still ends the connect.
    if (const Reply system = command(QStringLiteral("SYST")); system.kind() == 2) {
      serverInfo_.text += QLatin1Char('\n') + system.text;
    }
    readFeatures();
    // In text mode the server could convert line ends, and sizes, checksums and restart offsets
    // would no longer match the bytes moved.
    if (const Reply type = command(QStringLiteral("TYPE I")); type.kind() != 2) {
      control_.close();
      return failReply(type, QStringLiteral("TYPE I"));
    }
  } catch (const NetError& error) {
    const FtpResult result = failNet(error, QStringLiteral("connect to %1:%2").arg(plan.connectHost).arg(plan.connectPort));
    control_.close();
    // No transfer had begun, so an I/O error is reported as a failed connect. Time-out, abort and
    // TLS failures keep their own results.
    return result == FtpResult::TransferFailed ? fail(FtpResult::ConnectFailed, lastError_) : result;
  }
  debugLog("ftp connected to %s:%i", plan.connectHost, plan.connectPort);
  return succeed();
}

// Plain command steps need a 2xx answer. A login step follows the server: 331 asks for the
// password, 332 for the account, and 230 straight after the user name skips both. forceAccount
// sends ACCT even though the server has already accepted the login.
FtpResult FtpClient::login(const FtpLoginPlan& plan) {
  for (const FtpLoginStep& step : plan.steps) {
    Reply reply = command(step.command);
    if (step.kind == FtpLoginStep::Command) {
      if (reply.kind() != 2) return fail(FtpResult::LoginFailed, QStringLiteral("login: %1").arg(reply.text));
      continue;
    }
    if (reply.code == 331) reply = command(QStringLiteral("PASS ") + step.password);
    if (reply.code == 332 || (step.forceAccount && reply.kind() == 2)) {
      reply = command(QStringLiteral("ACCT ") + step.account);
    }
    if (reply.kind() != 2) return fail(FtpResult::LoginFailed, QStringLiteral("login: %1").arg(reply.text));
  }
  return FtpResult::Ok;
}

// The standard wants PBSZ before PROT. privateData_ is set only when both were accepted, and
// openData encrypts by that flag, not by tls_.
FtpResult FtpClient::securePrivateData() {
  const Reply protectionBuffer = command(QStringLiteral("PBSZ 0"));
  if (protectionBuffer.kind() != 2) return fail(FtpResult::TlsFailed, QStringLiteral("PBSZ 0: %1").arg(protectionBuffer.text));
  const Reply protection = command(QStringLiteral("PROT P"));
  if (protection.kind() != 2) return fail(FtpResult::TlsFailed, QStringLiteral("PROT P: %1").arg(protection.text));
  privateData_ = true;
  return FtpResult::Ok;
}

// A server without FEAT is still usable: the list stays empty and the optional commands count as
// unsupported. The answer to OPTS is ignored, as some servers use UTF-8 without the switch.
void FtpClient::readFeatures() {
  const Reply reply = command(QStringLiteral("FEAT"));
  if (reply.code != 211) return;
  features_ = replyFeatures(reply.text);
  if (features_.contains(QStringLiteral("UTF8"))) command(QStringLiteral("OPTS UTF8 ON"));
}

bool FtpClient::isFeatureSupported(FtpFeature feature) const {
  // Matches the whole line or the keyword followed by a space, so "SIZE" does not match a longer
  // word that starts with it.
  const auto has = [this](const QString& keyword) {
    return std::any_of(features_.begin(), features_.end(), [&](const QString& line) {
      return line == keyword || line.startsWith(keyword + QLatin1Char(' '));
    });
  };
  switch (feature) {
    case FtpFeature::ModeZ:
      return false;  // no compression in this client
    case FtpFeature::Mdtm:
      return has(QStringLiteral("MDTM"));
    case FtpFeature::Rest:
      // Needs the exact line, because only stream mode restarts at a byte offset, which is what
      // openData sends.
      return features_.contains(QStringLiteral("REST STREAM"));
    case FtpFeature::Xcrc:
      return has(QStringLiteral("XCRC"));
    case FtpFeature::Xmd5:
      return has(QStringLiteral("XMD5"));
    case FtpFeature::Size:
      return has(QStringLiteral("SIZE"));
  }
  return false;
}

// May be called at any time; without an open connection it only empties the reply buffer.
void FtpClient::disconnect() {
  if (control_.isOpen()) {
    // QUIT's answer is never what a caller quotes about the last operation.
    const int replyCode = lastReplyCode_;
    const QString replyText = lastReplyText_;
    try {
      // A flag still raised by abort would otherwise stop QUIT from being sent.
      cancel_.reset();
      sendCommand(QStringLiteral("QUIT"));
      readReply(std::min(receiveMs(), abortReplyMs));
    } catch (const NetError&) {
      // The connection goes anyway.
    }
    control_.close();
    lastReplyCode_ = replyCode;
    lastReplyText_ = replyText;
  }
  replies_.clear();
}

FtpResult FtpClient::changeDirectory(const QString& path) {
  // Both begin and checkArgument store their failure in lastResult_, so returning it is right
  // whichever of them refused.
  if (begin() != FtpResult::Ok || !checkArgument(path)) return lastResult_;
  return withNameForms(path, [&] { return simpleCommand(QStringLiteral("CWD ") + path, 2, QStringLiteral("CWD %1").arg(path)); });
}

FtpResult FtpClient::changeToParentDirectory() {
  if (begin() != FtpResult::Ok) return lastResult_;
  return simpleCommand(QStringLiteral("CDUP"), 2, QStringLiteral("CDUP"));
}

// Sent in one form only. Servers also answer 550 for a directory that exists, and a second try
// could then create another one under different bytes.
FtpResult FtpClient::makeDirectory(const QString& path) {
  if (begin() != FtpResult::Ok || !checkArgument(path)) return lastResult_;
  return simpleCommand(QStringLiteral("MKD ") + path, 2, QStringLiteral("MKD %1").arg(path));
}

FtpResult FtpClient::removeDirectory(const QString& path) {
  if (begin() != FtpResult::Ok || !checkArgument(path)) return lastResult_;
  return withNameForms(path, [&] { return simpleCommand(QStringLiteral("RMD ") + path, 2, QStringLiteral("RMD %1").arg(path)); });
}

FtpResult FtpClient::printWorkingDirectory() {
  if (begin() != FtpResult::Ok) return lastResult_;
  try {
    const Reply reply = command(QStringLiteral("PWD"));
    if (reply.code != 257) return failReply(reply, QStringLiteral("PWD"));
    // The path stands in quotes within the reply text. currentDirectory_ changes only when it
    // could be read.
    const std::optional<QString> folder = quotedFolder(reply.text);
    if (!folder) return fail(FtpResult::ProtocolError, QStringLiteral("PWD: %1").arg(reply.text));
    currentDirectory_ = *folder;
    return succeed();
  } catch (const NetError& error) {
    return failNet(error, QStringLiteral("PWD"));
  }
}

FtpResult FtpClient::deleteFile(const QString& remoteName) {
  if (begin() != FtpResult::Ok || !checkArgument(remoteName)) return lastResult_;
  return withNameForms(remoteName, [&] {
    return simpleCommand(QStringLiteral("DELE ") + remoteName, 2, QStringLiteral("DELE %1").arg(remoteName));
  });
}

// RNTO has to follow RNFR directly, so nothing may be sent between them. Only the RNFR half is
// tried in both name forms; `to` is sent once, in UTF-8.
FtpResult FtpClient::rename(const QString& from, const QString& to) {
  if (begin() != FtpResult::Ok || !checkArgument(from) || !checkArgument(to)) return lastResult_;
  if (const FtpResult result = withNameForms(from, [&] {
        return simpleCommand(QStringLiteral("RNFR ") + from, 3, QStringLiteral("RNFR %1").arg(from));
      });
      result != FtpResult::Ok) {
    return result;
  }
  return simpleCommand(QStringLiteral("RNTO ") + to, 2, QStringLiteral("RNTO %1").arg(to));
}

FtpResult FtpClient::getFileSize(const QString& remoteName) {
  if (begin() != FtpResult::Ok || !checkArgument(remoteName)) return lastResult_;
  return withNameForms(remoteName, [&] { return querySize(remoteName); });
}

// A 213 whose text holds no number is a ProtocolError, not a refusal, so withNameForms does not
// try again. fileSize_ keeps its old value on any failure.
FtpResult FtpClient::querySize(const QString& remoteName) {
  try {
    const Reply reply = command(QStringLiteral("SIZE ") + remoteName);
    if (reply.code != 213) return failReply(reply, QStringLiteral("SIZE %1").arg(remoteName));
    const std::optional<std::uint64_t> size = replySize(reply.text);
    if (!size) return fail(FtpResult::ProtocolError, QStringLiteral("SIZE: %1").arg(reply.text));
    fileSize_ = *size;
    return succeed();
  } catch (const NetError& error) {
    return failNet(error, QStringLiteral("SIZE"));
  }
}

FtpResult FtpClient::getFileTime(const QString& remoteName) {
  if (begin() != FtpResult::Ok || !checkArgument(remoteName)) return lastResult_;
  return withNameForms(remoteName, [&] { return queryTime(remoteName); });
}

FtpResult FtpClient::queryTime(const QString& remoteName) {
  try {
    const Reply reply = command(QStringLiteral("MDTM ") + remoteName);
    if (reply.code != 213) return failReply(reply, QStringLiteral("MDTM %1").arg(remoteName));
    const std::optional<QDateTime> time = replyTime(reply.text);
    if (!time) return fail(FtpResult::ProtocolError, QStringLiteral("MDTM: %1").arg(reply.text));
    fileTime_ = *time;
    return succeed();
  } catch (const NetError& error) {
    return failNet(error, QStringLiteral("MDTM"));
  }
}

FtpResult FtpClient::setFileTime(const QString& remoteName, const QDateTime& time) {
  if (begin() != FtpResult::Ok || !checkArgument(remoteName)) return lastResult_;
  // The server reads the stamp as UTC, in whole seconds: 3661 seconds after the epoch gives
  // 19700101010101.
  const QString stamp = time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
  return withNameForms(remoteName, [&] { return sendFileTime(remoteName, stamp); });
}

FtpResult FtpClient::sendFileTime(const QString& remoteName, const QString& stamp) {
  try {
    Reply reply = command(QStringLiteral("MFMT %1 %2").arg(stamp, remoteName));
    // These codes say that the verb is unknown. Another refusal, such as 550, concerns the file
    // and is not repeated with MDTM.
    if (reply.code == 500 || reply.code == 502) {
      // Servers without MFMT often take the time as MDTM's first argument.
      reply = command(QStringLiteral("MDTM %1 %2").arg(stamp, remoteName));
    }
    if (reply.kind() != 2) return failReply(reply, QStringLiteral("MFMT %1").arg(remoteName));
    return succeed();
  } catch (const NetError& error) {
    return failNet(error, QStringLiteral("MFMT"));
  }
}

FtpResult FtpClient::getCrc(const QString& remoteName) {
  // Servers leave out the leading zeros of a CRC.
  return queryChecksum(QStringLiteral("XCRC"), remoteName, 1, 8);
}

// An MD5 must come with all its 32 digits, unlike the CRC above.
FtpResult FtpClient::getMd5(const QString& remoteName) { return queryChecksum(QStringLiteral("XMD5"), remoteName, 32, 32); }

// Accepts any 2xx code, since these verbs are extensions and servers differ in their answer. Both
// kinds share checksum_, so read it before asking for the next one.
FtpResult FtpClient::queryChecksum(const QString& verb, const QString& remoteName, int minDigits, int maxDigits) {
  if (begin() != FtpResult::Ok || !checkArgument(remoteName)) return lastResult_;
  return withNameForms(remoteName, [&] {
    try {
      const Reply reply = command(verb + QLatin1Char(' ') + remoteName);
      if (reply.kind() != 2) return failReply(reply, QStringLiteral("%1 %2").arg(verb, remoteName));
      const std::optional<QString> value = replyChecksum(reply.text, minDigits, maxDigits);
      if (!value) return fail(FtpResult::ProtocolError, QStringLiteral("%1: %2").arg(verb, reply.text));
      checksum_ = *value;
      return succeed();
    } catch (const NetError& error) {
      return failNet(error, verb);
    }
  });
}

// Prepares the data connection, sends the transfer command and returns Ok only when data.socket is
// ready to move bytes. On any other result nothing may be moved. REST comes last before the
// command because it applies to the command that follows it.
FtpResult FtpClient::openData(const QString& commandText, std::uint64_t restartOffset, DataConnection& data) {
  const sockaddr_storage controlPeer = control_.peerAddress();
  if (passive_) {
    // A PASV reply can name only an IPv4 address, so IPv6 needs EPSV.
    const bool ipv6 = controlPeer.ss_family == AF_INET6;
    const Reply reply = command(ipv6 ? QStringLiteral("EPSV") : QStringLiteral("PASV"));
    if (reply.kind() != 2) return failReply(reply, QStringLiteral("passive mode"));
    const std::optional<std::uint16_t> port = passivePort(reply.text, ipv6);
    if (!port) return fail(FtpResult::ProtocolError, QStringLiteral("passive mode: %1").arg(reply.text));
    // The data connection goes to the host we already talk to, never to an address the reply names.
    data.socket = Socket::connect(Socket::addressText(controlPeer), *port, connectMs(), cancel_);
  } else {
    // Listens on the address the control connection uses, which the server can evidently reach;
    // the port is then read back from the listener.
    data.listener = Socket::listenOn(control_.localAddress());
    const sockaddr_storage local = data.listener.localAddress();
    const quint16 port = Socket::addressPort(local);
    const QString address = Socket::addressText(local);
    // PORT takes the port as two bytes: 50001 goes out as 195,81, since 195 * 256 + 81 = 50001.
    const QString portCommand = local.ss_family == AF_INET6
                                    ? QStringLiteral("EPRT |2|%1|%2|").arg(address).arg(port)
                                    : QStringLiteral("PORT %1,%2,%3").arg(QString(address).replace(QLatin1Char('.'), QLatin1Char(',')))
                                          .arg(port / 256).arg(port % 256);
    const Reply reply = command(portCommand);
    if (reply.kind() != 2) return failReply(reply, QStringLiteral("active mode"));
  }
  if (restartOffset > 0) {
    const Reply reply = command(QStringLiteral("REST %1").arg(restartOffset));
    // A refused restart has to end the transfer here. The server would otherwise send from byte 0
    // while the sink stands at the offset.
    if (reply.code != 350) return failReply(reply, QStringLiteral("REST %1").arg(restartOffset));
  }
  sendCommand(commandText);
  const Reply reply = readReply(receiveMs());
  if (reply.kind() != 1) return failReply(reply, commandText);
  if (!passive_) {
    data.socket = data.listener.accept(connectMs(), cancel_);
    data.listener.close();
    // Only the server may connect back: anyone else could steal or inject the data.
    if (!sameHost(data.socket.peerAddress(), controlPeer)) {
      return abortTransfer(FtpResult::TransferFailed, QStringLiteral("data connection from %1 refused")
                                                          .arg(Socket::addressText(data.socket.peerAddress())));
    }
  }
  data.socket.setBufferSize(tcpWindow_);
  if (privateData_) {
    // A session not resumed before (TLS 1.3 tickets may serve once), else the control connection's.
    platform::net::TlsSessionRef session = tlsContext_->takeSession();
    if (!session) session = control_.tlsSession();
    data.socket.startTls(*tlsContext_, tlsPeerName_, session.get(), connectMs(), cancel_);
  }
  return FtpResult::Ok;
}

// The end of the data connection alone does not prove a complete file; only this final 2xx reply
// makes the transfer a success.
FtpResult FtpClient::finishData(const QString& what) {
  const Reply reply = readReply(receiveMs());
  if (reply.kind() != 2) return failReply(reply, what);
  return succeed();
}

FtpResult FtpClient::abortTransfer(FtpResult result, const QString& text) {
  // Let the server know, so the control connection stays usable; drop it when it does not answer.
  cancel_.reset();
  try {
    sendCommand(QStringLiteral("ABOR"));
    // Servers commonly answer twice, 426 for the broken transfer and 226 for the ABOR. Reading
    // stops at the first 2xx or after two replies.
    for (int replies = 0; replies < 2; ++replies) {
      if (readReply(abortReplyMs).kind() == 2) break;
    }
  } catch (const NetError&) {
    control_.close();
  }
  return fail(result, text);
}

// Opens the data connection, lets `move` pump the bytes and then asks for the server's verdict.
// `move` may throw NetError or CWException; both become results here. Callers must have passed
// begin first.
FtpResult FtpClient::transfer(const QString& commandText, std::uint64_t offset, bool upload,
                              const std::function<void(Socket&)>& move) {
  bytesTransferred_ = 0;
  DataConnection data;
  try {
    if (const FtpResult opened = openData(commandText, offset, data); opened != FtpResult::Ok) return opened;
  } catch (const NetError& error) {
    // After a time-out or cancel the server may still be waiting for the data connection, so it
    // gets an ABOR; other errors drop the control connection.
    if (!interrupted(error)) return failNet(error, commandText);
    data.socket.close();
    return abortTransfer(resultOf(error), failureText(commandText, error));
  }
  try {
    move(data.socket);
  } catch (const NetError& error) {
    data.socket.close();
    if (interrupted(error)) return abortTransfer(resultOf(error), failureText(commandText, error));
    // The server's own answer (a full disk, say) tells more than a broken data connection.
    try {
      const Reply reply = readReply(receiveMs());
      // Even a 2xx does not save the transfer, because moving the data failed on this side; it
      // ends as TransferFailed below.
      if (reply.kind() != 2) return failReply(reply, commandText);
    } catch (const NetError&) {
      control_.close();
    }
    return fail(FtpResult::TransferFailed, failureText(commandText, error));
  } catch (const CWException& error) {
    // Reached when a file, its stage or a size limit refuses the bytes. The server is still in the
    // middle of the transfer, so it is told to stop.
    data.socket.close();
    return abortTransfer(FtpResult::LocalFileError, error.message());
  }
  if (upload) {
    try {
      // For an upload the end of the data marks the end of the file. An error other than a
      // time-out or cancel is left to the server's final reply, which tells whether it has the
      // file.
      data.socket.finishSending(sendMs(), cancel_);
    } catch (const NetError& error) {
      data.socket.close();
      if (interrupted(error)) return abortTransfer(resultOf(error), failureText(commandText, error));
    }
  } else {
    data.socket.close();
  }
  try {
    return finishData(commandText);
  } catch (const NetError& error) {
    return failNet(error, commandText);
  }
}

FtpResult FtpClient::receive(const QString& commandText, std::uint64_t offset,
                             const std::function<void(const char*, std::size_t)>& consume) {
  return transfer(commandText, offset, false, [this, &consume](Socket& socket) {
    std::vector<char> buffer(transferChunk);
    for (;;) {
      const std::size_t done = socket.readSome(buffer.data(), buffer.size(), receiveMs(), cancel_);
      if (done == 0) break;
      consume(buffer.data(), done);
      // Counted after `consume`, so a chunk it refuses is left out. The count starts at 0 even
      // when the transfer resumes at an offset.
      bytesTransferred_ += done;
    }
  });
}

// An empty path lists the current directory. The stored listing is replaced only after success, so
// a failed call leaves the previous one in place.
FtpResult FtpClient::readDirectory(const QString& path) {
  if (begin() != FtpResult::Ok || !checkArgument(path)) return lastResult_;
  QByteArray raw;
  const FtpResult result = withNameForms(path, [&] {
    // A second run in the other name form must not append to what the first received.
    raw.clear();
    return receive(path.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + path, 0,
                                   [&raw, &path](const char* data, std::size_t size) {
                                     // Ends the transfer (ABOR) with this as the error.
                                     if (raw.size() + qint64(size) > maxListingBytes) {
                                       throwAt(path, "LIST %s: the listing is longer than %lli bytes and was refused", path,
                                              static_cast<long long>(maxListingBytes));
                                     }
                                     raw.append(data, static_cast<qsizetype>(size));
                                   });
  });
  if (result != FtpResult::Ok) return result;
  rawListing_ = raw;
  // Listing rows often leave out the year of recent files, so the parser needs the current time to
  // work it out.
  listing_ = parseListing(raw, QDateTime::currentDateTimeUtc());
  return succeed();
}

// Works without a connection, since it writes the last listing read successfully.
FtpResult FtpClient::saveRawListing(const QString& localPath) {
  if (!platform::writeFileAtomically(localPath, rawListing_)) {
    return fail(FtpResult::LocalFileError, QStringLiteral("cannot write %1").arg(localPath));
  }
  return succeed();
}

FtpResult FtpClient::downloadStream(const QString& remoteName, DownloadSink& sink, std::uint64_t offset) {
  if (begin() != FtpResult::Ok || !checkArgument(remoteName)) return lastResult_;
  return withNameForms(remoteName, [&] {
    try {
      // Inside the operation, so that a second run puts the sink back to the offset too.
      sink.seek(offset);
    } catch (const CWException& error) {
      return fail(FtpResult::LocalFileError, error.message());
    }
    return receive(QStringLiteral("RETR ") + remoteName, offset,
                   [&sink](const char* data, std::size_t size) { sink.write(data, size); });
  });
}

FtpResult FtpClient::downloadFile(const QString& remoteName, const QString& localPath, std::uint64_t offset) {
  // Checked before the sink is opened, because opening creates the local file and a missing
  // connection would leave an empty one behind.
  if (begin() != FtpResult::Ok) return lastResult_;
  try {
    FileSink sink(localPath);
    const FtpResult result = downloadStream(remoteName, sink, offset);
    // Bytes still in the buffer can fail to reach the disk, and that must turn the success into a
    // LocalFileError.
    if (result == FtpResult::Ok) sink.flush();
    return result;
  } catch (const CWException& error) {
    return fail(FtpResult::LocalFileError, error.message());
  }
}

// There is no second try in Windows-1252: the name may be new to the server, and the form used
// decides what the file is called there.
FtpResult FtpClient::uploadStream(UploadSource& source, const QString& remoteName, std::uint64_t offset) {
  if (begin() != FtpResult::Ok || !checkArgument(remoteName)) return lastResult_;
  // Reset here as well as in transfer, because a failing seek returns before transfer runs.
  bytesTransferred_ = 0;
  const QString commandText = QStringLiteral("STOR ") + remoteName;
  try {
    source.seek(offset);
  } catch (const CWException& error) {
    return fail(FtpResult::LocalFileError, error.message());
  }
  return transfer(commandText, offset, true, [this, &source](Socket& socket) {
    std::vector<char> buffer(transferChunk);
    for (;;) {
      const std::size_t done = source.read(buffer.data(), buffer.size());
      if (done == 0) break;
      socket.writeAll(buffer.data(), done, sendMs(), cancel_);
      // Counts bytes handed to the socket; whether the server kept them shows only in its final
      // reply.
      bytesTransferred_ += done;
    }
  });
}

FtpResult FtpClient::uploadFile(const QString& localPath, const QString& remoteName, std::uint64_t offset) {
  if (begin() != FtpResult::Ok) return lastResult_;
  try {
    // A local file that cannot be opened fails before anything is sent, so the connection stays
    // usable.
    FileSource source(localPath);
    return uploadStream(source, remoteName, offset);
  } catch (const CWException& error) {
    return fail(FtpResult::LocalFileError, error.message());
  }
}

}  // namespace ftp
