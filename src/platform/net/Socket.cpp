/*
 * Moves bytes over non-blocking descriptors, in the clear or through OpenSSL. Reads, writes and
 * handshakes are tried first; when one would block, waitFor polls the descriptor together with the
 * cancel token and the call is repeated. A connection comes from connect or accept and may then go
 * through startTls, after which ssl_ being set sends reads and writes down the TLS path.
 * TlsContext collects the sessions OpenSSL delivers during those calls, so that a later handshake
 * can resume one. OpenSSL results are judged with the help of errno and the thread's error queue,
 * so both are cleared before a call whose result counts.
 */
#include "platform/net/Socket.h"

#include "platform/SystemError.h"
#include "platform/net/HostLookup.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform::net {
namespace {

// Reports the oldest entry of this thread's OpenSSL error queue and drops the rest, since a
// leftover entry would make SSL_get_error misjudge the next call.
QString tlsErrorText() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return QStringLiteral("TLS failure");
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return QString::fromLatin1(buffer);
}

// The read and write loops call first and poll only on EAGAIN; a blocking descriptor would hang in
// recv() or send(), where neither time-out nor cancel reaches it.
void setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool isIpAddress(const QByteArray& host) {
  in6_addr address6;
  in_addr address4;
  return ::inet_pton(AF_INET, host.constData(), &address4) == 1 ||
         ::inet_pton(AF_INET6, host.constData(), &address6) == 1;
}

// TLS records go out through send() with MSG_NOSIGNAL: OpenSSL's own socket
// BIO uses write(), which raises SIGPIPE when the peer has reset the
// connection; here that write fails with EPIPE like every other.
int sendWithoutSignal(BIO* bio, const char* data, std::size_t size, std::size_t* written) {
  BIO_clear_retry_flags(bio);
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
  for (;;) {
    const ssize_t done = ::send(fd, data, size, MSG_NOSIGNAL);
    if (done >= 0) {
      *written = static_cast<std::size_t>(done);
      return 1;
    }
    if (errno == EINTR) continue;
    // The retry flag makes SSL_get_error answer SSL_ERROR_WANT_WRITE, on which waitForTls polls
    // for POLLOUT. Without it a merely full send buffer would count as a broken connection.
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
    return 0;
  }
}

// OpenSSL flushes the write BIO during the handshake and takes 0 for a failure, so flush answers 1
// although nothing is buffered here; other commands count as unsupported.
long sendControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// The method table is made once and never changes; every connection's write BIO uses it.
const BIO_METHOD* sendMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "send without SIGPIPE");
    BIO_meth_set_write_ex(made, sendWithoutSignal);
    BIO_meth_set_ctrl(made, sendControl);
    return made;
  }();
  return method;
}

// Reads through OpenSSL's socket BIO, writes through sendWithoutSignal.
bool attachSocket(SSL* ssl, int fd) {
  BIO* reader = BIO_new_socket(fd, BIO_NOCLOSE);
  BIO* writer = BIO_new(sendMethod());
  if (reader == nullptr || writer == nullptr) {
    BIO_free(reader);
    BIO_free(writer);
    return false;
  }
  // The pointer holds the descriptor number itself, so there is nothing to free with the BIO, and
  // moving the Socket leaves it valid.
  BIO_set_data(writer, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  BIO_set_init(writer, 1);
  // From here SSL_free releases both BIOs; neither closes the descriptor, which stays the
  // Socket's.
  SSL_set_bio(ssl, reader, writer);
  return true;
}

}  // namespace

TlsContext::TlsContext(const TlsOptions& options) : ctx_(SSL_CTX_new(TLS_client_method())) {
  if (ctx_ == nullptr) throw NetError(NetError::Kind::Tls, tlsErrorText());
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  // Data connections resume the control connection's session: every new
  // session goes to keepNewSession, none into OpenSSL's own store.
  SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  // The static callback finds its object through this pointer. An SSL keeps the SSL_CTX alive but
  // not this object, so a TlsContext must outlive the connections made from it.
  SSL_CTX_set_app_data(ctx_, this);
  SSL_CTX_sess_set_new_cb(ctx_, keepNewSession);
  if (options.verifyPeer) {
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    const bool loaded = options.caFile.isEmpty()
                            ? SSL_CTX_set_default_verify_paths(ctx_) == 1
                            : SSL_CTX_load_verify_locations(ctx_, options.caFile.toLocal8Bit().constData(), nullptr) == 1;
    if (!loaded) {
      const QString why = tlsErrorText();
      // The destructor doesn't run for a constructor that throws, so the context is freed here.
      SSL_CTX_free(ctx_);
      throw NetError(NetError::Kind::Tls, QStringLiteral("cannot load trusted certificates %1: %2").arg(options.caFile, why));
    }
  } else {
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
  }
}

TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

// OpenSSL calls this from within a handshake or a read, on whichever thread drives that
// connection, hence the lock. With eight sessions held, a ninth is appended and the oldest
// dropped.
int TlsContext::keepNewSession(SSL* ssl, SSL_SESSION* session) {
  // A handful is plenty: each data connection brings a fresh one back.
  constexpr std::size_t kept = 8;
  auto* context = static_cast<TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  std::lock_guard guard(context->sessionsMutex_);
  context->sessions_.emplace_back(session);
  while (context->sessions_.size() > kept) context->sessions_.pop_front();
  return 1;  // the reference is ours now
}

// Moves the session out, so no two callers get the same one: with A, B and C kept, this call
// returns C and the next one B, unless a newer one arrives between.
TlsSessionRef TlsContext::takeSession() {
  std::lock_guard guard(sessionsMutex_);
  if (sessions_.empty()) return TlsSessionRef(nullptr);
  TlsSessionRef newest = std::move(sessions_.back());
  sessions_.pop_back();
  return newest;
}

void TlsContext::forgetSessions() {
  std::lock_guard guard(sessionsMutex_);
  sessions_.clear();
}

void freeTlsSession(SSL_SESSION* session) { SSL_SESSION_free(session); }

Socket::~Socket() { close(); }

Socket::Socket(Socket&& other) noexcept : fd_(other.fd_), ssl_(other.ssl_) {
  other.fd_ = -1;
  other.ssl_ = nullptr;
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    ssl_ = other.ssl_;
    other.fd_ = -1;
    other.ssl_ = nullptr;
  }
  return *this;
}

Socket Socket::connect(const QString& host, quint16 port, int timeoutMs, const CancelToken& cancel) {
  return connect(host, QString::number(port), AF_UNSPEC, timeoutMs, cancel);
}

Socket Socket::connect(const QString& host, const QString& service, int family, int timeoutMs,
                       const CancelToken& cancel) {
  const AddressList list = resolveHost(host, service, family, timeoutMs, cancel);
  QString lastFailure = QStringLiteral("no address");
  int lastError = EHOSTUNREACH;
  for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    Socket socket(::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol));
    if (!socket.isOpen()) continue;
    setNonBlocking(socket.fd_);
    if (::connect(socket.fd_, entry->ai_addr, entry->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        lastError = errno;
        lastFailure = platform::systemErrorText(lastError);
        continue;
      }
      // The descriptor turns writable when the connect succeeds and also when it fails, so
      // SO_ERROR must tell the two apart; 0 means connected.
      socket.waitFor(POLLOUT, timeoutMs, cancel);
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(socket.fd_, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error != 0) {
        lastError = error;
        lastFailure = platform::systemErrorText(error);
        continue;
      }
    }
    const int one = 1;
    ::setsockopt(socket.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return socket;
  }
  throw NetError(NetError::Kind::Connect, QStringLiteral("cannot connect to %1:%2: %3").arg(host, service, lastFailure),
                 lastError);
}

Socket Socket::listenOn(const sockaddr_storage& local) {
  Socket socket(::socket(local.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.isOpen()) throw NetError(NetError::Kind::Io, platform::systemErrorText(errno));
  // The given address may carry another socket's port; 0 makes the kernel choose a free one, which
  // localAddress() and addressPort() then tell.
  sockaddr_storage address = local;
  if (address.ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in&>(address).sin_port = 0;
  } else {
    reinterpret_cast<sockaddr_in6&>(address).sin6_port = 0;
  }
  const socklen_t length = address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (::bind(socket.fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(socket.fd_, 1) != 0) {
    throw NetError(NetError::Kind::Io, QStringLiteral("cannot listen: %1").arg(platform::systemErrorText(errno)));
  }
  // A peer may give up between poll() and accept4(); a non-blocking listener then fails at once
  // instead of blocking.
  setNonBlocking(socket.fd_);
  return socket;
}

Socket Socket::accept(int timeoutMs, const CancelToken& cancel) const {
  waitFor(POLLIN, timeoutMs, cancel);
  Socket accepted(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!accepted.isOpen()) throw NetError(NetError::Kind::Io, QStringLiteral("accept failed: %1").arg(platform::systemErrorText(errno)));
  return accepted;
}

// `timeoutMs` limits this one wait, not the caller's whole operation: a long writeAll under 5000
// ms may run for a minute if each wait for buffer space stays shorter.
void Socket::waitFor(short events, int timeoutMs, const CancelToken& cancel) const {
  pollfd fds[2] = {{fd_, events, 0}, {cancel.fd(), POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw NetError(NetError::Kind::Io, platform::systemErrorText(errno), errno);
    // Tested before the socket's own state, so a cancel wins even when data is ready.
    if (fds[1].revents != 0) throw NetError::cancelled();
    if (ready == 0) {
      throw NetError(NetError::Kind::Timeout, QStringLiteral("timed out after %1 ms").arg(timeoutMs), ETIMEDOUT);
    }
    return;  // ready, or an error the next call reports
  }
}

// Must run before anything else changes the errno or error queue the failed call left. OpenSSL's
// answer sets the direction, so even a read may wait for POLLOUT; on return the caller repeats its
// call.
void Socket::waitForTls(int result, int timeoutMs, const CancelToken& cancel, const char* what) {
  const int error = SSL_get_error(ssl_, result);
  if (error == SSL_ERROR_WANT_READ) return waitFor(POLLIN, timeoutMs, cancel);
  if (error == SSL_ERROR_WANT_WRITE) return waitFor(POLLOUT, timeoutMs, cancel);
  // With errno still 0 no system call failed, as when the stream just ends; that case is thrown
  // below as Tls.
  if (error == SSL_ERROR_SYSCALL && errno != 0) {
    throw NetError(NetError::Kind::Io, QStringLiteral("%1: %2").arg(QLatin1String(what), platform::systemErrorText(errno)), errno);
  }
  throw NetError(NetError::Kind::Tls, QStringLiteral("%1: %2").arg(QLatin1String(what), tlsErrorText()));
}

void Socket::startTls(const TlsContext& context, const QString& peerName, SSL_SESSION* resume, int timeoutMs,
                      const CancelToken& cancel) {
  ssl_ = SSL_new(context.get());
  if (ssl_ == nullptr) throw NetError(NetError::Kind::Tls, tlsErrorText());
  if (!attachSocket(ssl_, fd_)) throw NetError(NetError::Kind::Tls, tlsErrorText());
  const QByteArray name = peerName.toUtf8();
  // Server Name Indication carries host names only, so a numeric address is just set for the
  // certificate check, while a name is also sent.
  if (isIpAddress(name)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), name.constData());
  } else {
    SSL_set_tlsext_host_name(ssl_, name.constData());
    SSL_set1_host(ssl_, name.constData());
  }
  // OpenSSL takes its own reference; the caller still has to release `resume`.
  if (resume != nullptr) SSL_set_session(ssl_, resume);
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int result = SSL_connect(ssl_);
    if (result == 1) return;
    if (SSL_get_verify_result(ssl_) != X509_V_OK) {
      throw NetError(NetError::Kind::Tls, QStringLiteral("certificate not trusted: %1")
                                              .arg(QString::fromLatin1(X509_verify_cert_error_string(SSL_get_verify_result(ssl_)))));
    }
    waitForTls(result, timeoutMs, cancel, "TLS handshake");
  }
}

TlsSessionRef Socket::tlsSession() const { return TlsSessionRef(ssl_ ? SSL_get1_session(ssl_) : nullptr); }

std::size_t Socket::readSome(char* buffer, std::size_t size, int timeoutMs, const CancelToken& cancel) {
  // The same value marks the end of the stream, so a caller that loops until 0 must not pass an
  // empty buffer.
  if (size == 0) return 0;
  // While data keeps arriving, reads never reach waitFor, so a busy download notices the cancel
  // only here.
  if (cancel.raised()) throw NetError(NetError::Kind::Cancelled, QStringLiteral("aborted"));
  for (;;) {
    if (ssl_ != nullptr) {
      ERR_clear_error();
      errno = 0;
      std::size_t done = 0;
      const int result = SSL_read_ex(ssl_, buffer, size, &done);
      if (result == 1) return done;
      if (SSL_get_error(ssl_, result) == SSL_ERROR_ZERO_RETURN) return 0;
      // A TLS stream that ends without close_notify is truncated: reported as an error.
      waitForTls(result, timeoutMs, cancel, "TLS read");
      continue;
    }
    const ssize_t done = ::recv(fd_, buffer, size, 0);
    if (done >= 0) return static_cast<std::size_t>(done);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw NetError(NetError::Kind::Io, platform::systemErrorText(errno), errno);
    waitFor(POLLIN, timeoutMs, cancel);
  }
}

bool Socket::waitReadable(int timeoutMs, const CancelToken& cancel) const {
  if (ssl_ != nullptr && SSL_pending(ssl_) > 0) return true;
  try {
    waitFor(POLLIN, timeoutMs, cancel);
  } catch (const NetError& error) {
    // Only the time-out becomes an answer; a cancel or a failed poll still throws.
    if (error.kind() == NetError::Kind::Timeout) return false;
    throw;
  }
  return true;
}

void Socket::writeAll(const char* data, std::size_t size, int timeoutMs, const CancelToken& cancel) {
  while (size > 0) {
    if (cancel.raised()) throw NetError(NetError::Kind::Cancelled, QStringLiteral("aborted"));
    if (ssl_ != nullptr) {
      ERR_clear_error();
      errno = 0;
      std::size_t done = 0;
      const int result = SSL_write_ex(ssl_, data, size, &done);
      if (result == 1) {
        data += done;
        size -= done;
      } else {
        // `data` and `size` stay unchanged, because OpenSSL requires a write it could not finish
        // to be repeated with the same arguments.
        waitForTls(result, timeoutMs, cancel, "TLS write");
      }
      continue;
    }
    const ssize_t done = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (done >= 0) {
      // The kernel may take only a part: if it accepts 4096 of 10000 bytes, the next round offers
      // the remaining 5904.
      data += done;
      size -= static_cast<std::size_t>(done);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw NetError(NetError::Kind::Io, platform::systemErrorText(errno), errno);
    waitFor(POLLOUT, timeoutMs, cancel);
  }
}

void Socket::finishSending(int timeoutMs, const CancelToken& cancel) {
  if (ssl_ != nullptr) {
    for (;;) {
      ERR_clear_error();
      errno = 0;
      // 0 means ours is sent but the peer's has not come, 1 that both have passed; only a negative
      // result needs a wait or fails.
      const int result = SSL_shutdown(ssl_);
      if (result >= 0) break;  // our close_notify is out
      waitForTls(result, timeoutMs, cancel, "TLS shutdown");
    }
  }
  ::shutdown(fd_, SHUT_WR);
  // Whatever still arrives is of no interest but for a TLS 1.3 server's
  // session tickets, which TLS reads on the way (the next data connection
  // resumes with one of them), up to the peer's close_notify.
  char drain[4096];
  for (;;) {
    if (ssl_ != nullptr) {
      ERR_clear_error();
      errno = 0;
      std::size_t done = 0;
      const int result = SSL_read_ex(ssl_, drain, sizeof drain, &done);
      if (result == 1) continue;
      const int error = SSL_get_error(ssl_, result);
      if (error != SSL_ERROR_WANT_READ) break;  // the end, or a reset after our data went out
      waitFor(POLLIN, timeoutMs, cancel);
      continue;
    }
    const ssize_t done = ::recv(fd_, drain, sizeof drain, 0);
    if (done == 0) break;
    if (done > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;  // a reset after our data went out
    waitFor(POLLIN, timeoutMs, cancel);
  }
  ERR_clear_error();
  // Freed before close(), which would otherwise call SSL_shutdown again after the sending side has
  // been shut.
  SSL_free(ssl_);
  ssl_ = nullptr;
  close();
}

void Socket::close() {
  if (ssl_ != nullptr) {
    if (fd_ >= 0) SSL_shutdown(ssl_);  // non-blocking: sends close_notify without waiting for the answer
    SSL_free(ssl_);
    ssl_ = nullptr;
    // A failed SSL_shutdown can leave entries in the thread's error queue that would distort the
    // next TLS result on another connection.
    ERR_clear_error();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// Leaves ssl_ alone, since a reader on another thread may be using it; no close_notify goes out
// here.
void Socket::shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool Socket::isWritable(int timeoutMs) const {
  if (fd_ < 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a later query won't see the same failure.
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  pollfd waiting{fd_, POLLOUT, 0};
  if (::poll(&waiting, 1, timeoutMs) != 1) return false;
  // A dead connection can report POLLOUT together with an error bit, so POLLOUT alone proves
  // nothing.
  return (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 && (waiting.revents & POLLOUT) != 0;
}

void Socket::setKeepAlive() {
  const int on = 1;
  if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

// Linux doubles the value for its own bookkeeping: 65536 reads back as 131072 where the system
// limit allows it.
void Socket::setBufferSize(int bytes) {
  if (bytes <= 0 || fd_ < 0) return;
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// When getsockname() fails, as on a closed socket, the zeroed structure is returned; addressText
// turns it into an empty string and addressPort into 0.
sockaddr_storage Socket::localAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  return address;
}

sockaddr_storage Socket::peerAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  ::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  return address;
}

QString Socket::addressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  }
  return QString::fromLatin1(text);
}

// The port is stored high byte first: the bytes 1F 90 mean 0x1F90, which is 8080.
quint16 Socket::addressPort(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

}  // namespace platform::net
