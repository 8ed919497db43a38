/*
 * Opens a Unix domain socket to InDesign and exchanges framed requests and replies over it. The
 * constructor polls through connectOnce until a descriptor comes back or the time is up; the
 * object owns that descriptor until its destructor closes it. A call sends one request, waits for
 * its reply and returns the value or throws. A failed exchange sets broken_, which later calls
 * test first, while an error reported inside a reply leaves the connection usable.
 */
#include "indesign/InDesignConnection.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace indesign {

namespace wire = platform::standin::wire;

namespace {

const QString connectionSource = QStringLiteral("Vandrel");

int connectOnce(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the path must be shorter than the field, so a zero byte stays
  // behind it: a field of 108 bytes takes at most 107.
  if (std::size_t(path.size()) >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

InDesignConnection::InDesignConnection(const QString& socketPath, std::chrono::milliseconds timeout) {
  const QByteArray path = QFile::encodeName(socketPath);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The application makes its socket while it starts: try until it is there.
  auto pause = std::chrono::milliseconds(5);
  while ((socket_ = connectOnce(path)) < 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      throw InDesignError(hresult::unavailable,
                          QStringLiteral("InDesign did not answer at %1: %2").arg(socketPath, QString::fromUtf8(std::strerror(errno))),
                          connectionSource);
    }
    std::this_thread::sleep_for(pause);
    // The waits run 5, 10, 20, 40, 80 and then 100 ms, so a quick start is noticed early.
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

InDesignConnection::~InDesignConnection() {
  if (socket_ >= 0) ::close(socket_);
}

void InDesignConnection::setCallTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard guard(lock_);
  callTimeout_ = timeout;
}

QJsonValue InDesignConnection::call(const wire::Request& request) {
  std::lock_guard guard(lock_);
  if (broken_) throw InDesignError(hresult::callFailed, QStringLiteral("The connection to InDesign is broken"), connectionSource);
  // One deadline covers sending and receiving together; the wait for the lock does not count
  // against it.
  const auto deadline = std::chrono::steady_clock::now() + callTimeout_;
  QByteArray answer;
  bool answered = false;
  wire::Reply reply;
  try {
    answered = wire::sendFrame(socket_, wire::encodeRequest(request), deadline) &&
               wire::receiveFrame(socket_, answer, deadline);
    if (answered) reply = wire::decodeReply(answer);
  } catch (const wire::FormatError& e) {
    // The stream may now stand inside a frame, so a further call could take leftover bytes for its
    // answer.
    broken_ = true;
    throw InDesignError(hresult::callFailed, QStringLiteral("InDesign answered out of step: %1").arg(QString::fromUtf8(e.what())),
                        connectionSource);
  }
  if (!answered) {
    broken_ = true;
    // Both wire functions just report false, so the clock tells a timeout from a lost peer.
    const bool late = std::chrono::steady_clock::now() >= deadline;
    throw InDesignError(late ? hresult::timeout : hresult::callFailed,
                        late ? QStringLiteral("InDesign did not answer '%1' within %2 ms").arg(request.member).arg(callTimeout_.count())
                             : QStringLiteral("InDesign went away during '%1'").arg(request.member),
                        connectionSource);
  }
  if (reply.failed) throw InDesignError(reply.error.code, reply.error.description, reply.error.source);
  return reply.value;
}

}  // namespace indesign
