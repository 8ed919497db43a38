/*
 * Runs TLS over a CWSocket it borrows and does not own. create stores the context and socket that
 * connect, send and receive then use, so it has to succeed first, and both must outlive their use
 * here. Failures split in tlsCall: TLS errors gather as text and give false or -1, other network
 * errors are thrown.
 */
#include "mail/CTlsSocket.h"

#include <algorithm>

bool CTlsContext::reset(const platform::net::TlsOptions& options, QString& errors) {
  // The old context goes first, so a failed reset leaves none behind.
  context_.reset();
  try {
    context_ = std::make_unique<platform::net::TlsContext>(options);
    return true;
  } catch (const platform::net::NetError& error) {
    errors = QString::fromStdString(error.what());
    return false;
  }
}

template <class Call>
bool CTlsSocket::tlsCall(Call&& call) {
  try {
    call();
    return true;
  } catch (const platform::net::NetError& error) {
    if (error.kind() != platform::net::NetError::Kind::Tls) {
      // An error without a number becomes EIO, so the exception never carries 0.
      const int number = error.errorNumber() != 0 ? error.errorNumber() : EIO;
      throw CWSocketException(number, QString::fromStdString(error.what()));
    }
    errors_ += QString::fromStdString(error.what()) + QStringLiteral("\r\n");
    return false;
  }
}

bool CTlsSocket::create(const CTlsContext& context, CWSocket& socket) {
  if (context.get() == nullptr) return false;
  context_ = &context;
  socket_ = &socket;
  return true;
}

bool CTlsSocket::connect(const QString& host, quint16 port) {
  socket_->connect(host, port);
  const MailSocketShared& shared = socket_->shared();
  return tlsCall([&] { socket_->handle().startTls(*context_->get(), host, nullptr, *shared.timeoutMs, *shared.cancel); });
}

qint64 CTlsSocket::send(QByteArrayView bytes) {
  const MailSocketShared& shared = socket_->shared();
  std::size_t total = 0;
  const auto length = static_cast<std::size_t>(bytes.size());
  // The connection is checked again before each piece, so a lost one ends the loop with a total
  // below the full length, not with -1. With a sendPiece of 4, 10 bytes would go as 4, 4 and 2,
  // and the counter would read 4, 8, 10.
  while (total < length && socket_->stillConnected()) {
    const std::size_t piece = std::min(sendPiece, length - total);
    if (!tlsCall([&] { socket_->handle().writeAll(bytes.data() + total, piece, *shared.timeoutMs, *shared.cancel); })) {
      return -1;
    }
    total += piece;
    if (TransferCounter* counter = *shared.transferCounter) counter->store(total);
  }
  return static_cast<qint64>(total);
}

qint64 CTlsSocket::receive(char* buffer, std::size_t capacity) {
  const MailSocketShared& shared = socket_->shared();
  std::size_t received = 0;
  if (!tlsCall([&] { received = socket_->handle().readSome(buffer, capacity, *shared.timeoutMs, *shared.cancel); })) {
    return -1;
  }
  socket_->count(received);
  return static_cast<qint64>(received);
}

bool CTlsSocket::isReadable(int timeoutMs) const { return socket_->isReadable(timeoutMs); }

void CTlsSocket::close() {
  if (socket_ != nullptr) socket_->close();
  socket_ = nullptr;
}

// Handing the text out also empties it, so the same errors are not reported twice.
QString CTlsSocket::getTlsErrors() { return std::exchange(errors_, QString()); }
