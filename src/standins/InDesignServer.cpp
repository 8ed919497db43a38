/*
 * Listens on a Unix socket and serves one client at a time: each frame is decoded, handled by the
 * application and answered before the next is read. One application object serves all connections,
 * so its state outlives a client that disconnects. A client of another user is dropped before a
 * byte is read from it.
 */
#include "standins/InDesignServer.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::standin {

namespace {

// Closes the descriptor at the end of its scope; a copy would close the same number twice.
struct Descriptor {
  int fd;
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// Bad JSON in a complete frame is answered with an error and the loop goes on, because the start
// of the next frame is still known. A bad length loses that position and ends the connection.
void serve(int connection, InDesignApplication& application) {
  for (;;) {
    QByteArray body;
    try {
      // The program may sit idle for hours between calls.
      const auto forever = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
      if (!wire::receiveFrame(connection, body, forever)) return;
      wire::Reply reply;
      try {
        reply = application.handle(wire::decodeRequest(body));
      } catch (const wire::FormatError& e) {
        reply.failed = true;
        reply.error = {indesignerror::typeMismatch, QString::fromUtf8(e.what()), QStringLiteral("InDesign")};
      }
      // The limit keeps a client that stops reading from blocking the server for good.
      if (!wire::sendFrame(connection, wire::encodeReply(reply), std::chrono::steady_clock::now() + std::chrono::minutes(1))) {
        return;
      }
    } catch (const wire::FormatError&) {
      return;  // a frame out of step: drop the connection
    }
  }
}

}  // namespace

// Exit codes: 2 for a path that is too long, 3 when listening fails, 4 when accept fails.
int runInDesignServer(const QString& socketPath, InDesignOptions options) {
  const QByteArray path = QFile::encodeName(socketPath);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equality is refused too, leaving room for the terminating zero that the zeroed address
  // supplies.
  if (std::size_t(path.size()) >= sizeof(address.sun_path)) {
    std::fprintf(stderr, "socket path too long: %s\n", path.constData());
    return 2;
  }
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  // The umask is set before bind so that the socket file is owner-only from its creation, and a
  // leftover file is removed because bind refuses an existing path.
  Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ::umask(077);
  ::unlink(path.constData());
  if (listener.fd < 0 || ::bind(listener.fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(path.constData(), 0600) != 0 || ::listen(listener.fd, 4) != 0) {
    std::fprintf(stderr, "cannot listen on %s: %s\n", path.constData(), std::strerror(errno));
    return 3;
  }
  InDesignApplication application(std::move(options));
  for (;;) {
    Descriptor connection(::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::fprintf(stderr, "accept failed: %s\n", std::strerror(errno));
      return 4;
    }
    // Only a process of our own user may talk to the application.
    ucred peer{};
    socklen_t size = sizeof(peer);
    // Leaving the iteration runs Descriptor's destructor, which closes the refused connection.
    if (::getsockopt(connection.fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) continue;
    serve(connection.fd, application);
  }
}

}  // namespace platform::standin
