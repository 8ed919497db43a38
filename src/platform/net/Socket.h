// A TCP connection on 127.0.0.1 or anywhere else, optionally wrapped in TLS.
// Every call waits with poll() under a time-out and also wakes when the
// client's CancelToken is raised, so another thread can always unblock it.
// Failures throw NetError, whose kind tells time-out, cancel and I/O apart.
#pragma once

#include "platform/net/CancelToken.h"
#include "platform/net/NetError.h"
#include "platform/Owned.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include <sys/socket.h>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;
using SSL_SESSION = struct ssl_session_st;

namespace platform::net {

// Certificate checking is on unless the caller turns it off on purpose.
struct TlsOptions {
  bool verifyPeer = true;
  QString caFile;  // trusted certificates in PEM; empty = the system's store
};

// Owns a TLS session reference (for data connections that must resume the control session).
void freeTlsSession(SSL_SESSION* session);
using TlsSessionRef = Owned<SSL_SESSION, freeTlsSession>;

// One OpenSSL client context, shared by a control connection and its data
// connections. It keeps the sessions its connections are given to resume:
// a TLS 1.3 server hands out tickets after the handshake, and a server may
// take each one only once (vsftpd's), so every data connection resumes with
// a ticket of its own.
class TlsContext {
 public:
  explicit TlsContext(const TlsOptions& options);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;
  SSL_CTX* get() const { return ctx_; }

  // The newest session received and not yet taken; null when there is none.
  TlsSessionRef takeSession();
  // Drops the kept sessions (a new control connection, maybe to another server).
  void forgetSessions();

 private:
  static int keepNewSession(SSL* ssl, SSL_SESSION* session);

  SSL_CTX* ctx_;
  std::mutex sessionsMutex_;
  std::deque<TlsSessionRef> sessions_;  // under sessionsMutex_, oldest first
};

class Socket {
 public:
  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // A time-out that waits until the data, the peer or the cancel token acts.
  static constexpr int noTimeLimit = -1;

  // Resolves `host` (resolveHost: the time-out and the cancel token end the
  // look-up too) and connects to the first address that answers, each
  // connect under the time-out.
  static Socket connect(const QString& host, quint16 port, int timeoutMs, const CancelToken& cancel);
  // The same with the port as decimal text or a service name, and the
  // address family to use (AF_INET, AF_INET6 or AF_UNSPEC for either).
  static Socket connect(const QString& host, const QString& service, int family, int timeoutMs,
                        const CancelToken& cancel);
  // Listens on an ephemeral port of the given local address (active-mode data).
  static Socket listenOn(const sockaddr_storage& local);
  Socket accept(int timeoutMs, const CancelToken& cancel) const;

  // TLS client handshake; `peerName` is checked against the certificate when verifying.
  void startTls(const TlsContext& context, const QString& peerName, SSL_SESSION* resume, int timeoutMs,
                const CancelToken& cancel);
  TlsSessionRef tlsSession() const;

  // Up to `size` bytes; 0 at an orderly end of stream.
  std::size_t readSome(char* buffer, std::size_t size, int timeoutMs, const CancelToken& cancel);
  // True when a read would find data at once (bytes TLS has already
  // decrypted count: a poll on the descriptor alone would miss them) or the
  // peer closed; false when the time-out passed first. A raised cancel token throws.
  bool waitReadable(int timeoutMs, const CancelToken& cancel) const;
  void writeAll(const char* data, std::size_t size, int timeoutMs, const CancelToken& cancel);
  // Ends an upload: TLS close_notify, then our half of the TCP connection,
  // then waits for the peer to close. Closing at once could reset the
  // connection while the peer still reads, and it would lose the tail.
  void finishSending(int timeoutMs, const CancelToken& cancel);
  // Sends TLS close_notify (best effort) and closes.
  void close();
  // Ends both directions at the TCP level but keeps the descriptor, so it is
  // never reused under a thread still waiting on it: safe from any thread; a
  // waiting reader sees the end of the stream. close() releases it later.
  void shutdown();
  // True when the connection has no pending error and would take data within
  // timeoutMs. Sends nothing; safe beside a reader on another thread.
  bool isWritable(int timeoutMs) const;

  // Kernel buffer sizes (the "TCP window"); 0 leaves the system's choice.
  void setBufferSize(int bytes);
  // TCP keep-alive: a silent, vanished peer then ends the connection on its own.
  void setKeepAlive();
  bool isOpen() const { return fd_ >= 0; }
  sockaddr_storage localAddress() const;
  sockaddr_storage peerAddress() const;
  static QString addressText(const sockaddr_storage& address);
  static quint16 addressPort(const sockaddr_storage& address);

 private:
  explicit Socket(int fd) : fd_(fd) {}
  // Waits until the descriptor is ready for `events`; throws on time-out or cancel.
  void waitFor(short events, int timeoutMs, const CancelToken& cancel) const;
  // Handles an SSL_* result that asks to wait; throws on a real failure.
  void waitForTls(int result, int timeoutMs, const CancelToken& cancel, const char* what);

  int fd_ = -1;
  SSL* ssl_ = nullptr;
};

}  // namespace platform::net
