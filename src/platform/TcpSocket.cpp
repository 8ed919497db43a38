/*
 * Wraps one non-blocking IPv4 socket whose waits for the connection and for data go through poll,
 * so that they have a time limit and another thread can end them. readSome and writeSome wait in
 * waitFor and then make a single recv or send; readExactly and writeAll repeat them until the
 * count is full. shutdown() sets its flag before it shuts the socket down, so a waiter woken by it
 * finds the flag and reports closed. close() clears the flag again, and the object can then
 * connect anew.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace platform {
namespace {

// poll takes a signed int and waits without limit on a negative one. The cap keeps a long limit
// such as 0x80000000 from turning negative in the cast.
int pollTimeout(std::uint32_t timeoutMs) {
  return timeoutMs == TcpSocket::noTimeLimit ? -1 : static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF));
}

struct AddrInfoFree {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

}  // namespace

TcpSocket::~TcpSocket() { close(); }

// Tries the resolved addresses in turn and keeps the first that connects. The limit applies to
// each address, not to the lookup or the sum: three silent addresses at 5000 ms take 15 seconds.
bool TcpSocket::connectTo(const QString& host, const QString& port, std::uint32_t connectTimeoutMs) {
  if (fd_.load() >= 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.toUtf8().constData(), port.toUtf8().constData(), &hints, &found);
  if (lookup != 0) {
    // getaddrinfo has error codes of its own; only EAI_SYSTEM leaves the reason in errno.
    errorNumber_ = lookup == EAI_SYSTEM ? errno : EHOSTUNREACH;
    return false;
  }
  const std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);
  for (const addrinfo* address = found; address; address = address->ai_next) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      errorNumber_ = errno;
      return false;
    }
    int result = ::connect(fd, address->ai_addr, address->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
      pollfd waiting{fd, POLLOUT, 0};
      result = ::poll(&waiting, 1, pollTimeout(connectTimeoutMs));
      if (result == 1) {
        // Writable only means that the attempt is over; SO_ERROR says how it ended. The outcome
        // goes into errno, where the failure path below reads it before close can change it.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        errno = error;
        result = error == 0 ? 0 : -1;
      } else {
        errno = result == 0 ? ETIMEDOUT : errno;
        result = -1;
      }
    }
    if (result == 0) {
      // Keep-alive lets a silent, vanished peer end the connection on its own.
      const int on = 1;
      setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
      errorNumber_ = 0;
      shutDown_ = false;
      // Stored after the flag is cleared, so that isOpen() in another thread does not meet the new
      // descriptor with an old shutdown.
      fd_ = fd;
      return true;
    }
    errorNumber_ = errno;
    ::close(fd);
  }
  return false;
}

int TcpSocket::waitFor(short events, std::uint32_t timeoutMs) const {
  const int fd = fd_.load();
  if (fd < 0 || shutDown_.load()) return -1;
  pollfd waiting{fd, events, 0};
  const int result = ::poll(&waiting, 1, pollTimeout(timeoutMs));
  // A signal that interrupts the wait counts as a time-out, so timedOut can come before the limit
  // has passed.
  if (result < 0) return errno == EINTR ? 0 : -1;
  if (shutDown_.load()) return -1;
  return result;
}

int TcpSocket::readSome(char* buffer, int size, std::uint32_t timeoutMs) {
  if (!buffer || size <= 0) return timedOut;
  const int ready = waitFor(POLLIN, timeoutMs);
  if (ready <= 0) return ready < 0 ? closed : timedOut;
  const ssize_t count = ::recv(fd_.load(), buffer, static_cast<size_t>(size), 0);
  if (count > 0) return static_cast<int>(count);
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return timedOut;
  // A count of 0 is the peer's orderly end: closed with error number 0, unlike a failure.
  errorNumber_ = count == 0 ? 0 : errno;
  return closed;
}

// After false, the pieces already read are in the buffer, but their number is not reported.
bool TcpSocket::readExactly(char* buffer, int size, std::uint32_t timeoutMs) {
  int done = 0;
  while (done < size) {
    const int count = readSome(buffer + done, size - done, timeoutMs);
    if (count <= 0) return false;
    done += count;
  }
  return true;
}

int TcpSocket::writeSome(const char* bytes, qsizetype length, std::uint32_t timeoutMs) {
  if (!bytes || length <= 0) return timedOut;
  const int ready = waitFor(POLLOUT, timeoutMs);
  if (ready <= 0) return ready < 0 ? closed : timedOut;
  // Capped so that the count sent fits the int returned.
  const size_t piece = static_cast<size_t>(std::min<qsizetype>(length, 0x7FFFFFFF));
  // Without MSG_NOSIGNAL, sending on a broken connection could raise SIGPIPE; with it the call
  // fails with EPIPE.
  const ssize_t count = ::send(fd_.load(), bytes, piece, MSG_NOSIGNAL);
  if (count >= 0) return static_cast<int>(count);
  if (errno == EAGAIN || errno == EINTR) return timedOut;
  errorNumber_ = errno;
  return closed;
}

bool TcpSocket::writeAll(const char* bytes, qsizetype length, std::uint32_t timeoutMs) {
  qsizetype done = 0;
  while (done < length) {
    const int count = writeSome(bytes + done, length - done, timeoutMs);
    if (count <= 0) return false;
    done += count;
  }
  return true;
}

bool TcpSocket::isWritable(std::uint32_t timeoutMs) const {
  const int fd = fd_.load();
  if (fd < 0 || shutDown_.load()) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it in the socket.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  pollfd waiting{fd, POLLOUT, 0};
  if (::poll(&waiting, 1, pollTimeout(timeoutMs)) != 1) return false;
  return (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 && (waiting.revents & POLLOUT);
}

void TcpSocket::shutdown() {
  const int fd = fd_.load();
  if (fd < 0) return;
  shutDown_ = true;
  ::shutdown(fd, SHUT_RDWR);
}

void TcpSocket::close() {
  // The exchange lets only one call get the descriptor, so a repeated close() does nothing.
  const int fd = fd_.exchange(-1);
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  shutDown_ = false;
}

QString TcpSocket::peerAddress() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const int fd = fd_.load();
  if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return QString::fromLatin1(text);
}

}  // namespace platform
