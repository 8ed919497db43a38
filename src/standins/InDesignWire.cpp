/*
 * Translates requests and replies to compact JSON and moves them as length-prefixed frames over a
 * stream socket. The encode and decode functions are pairs that share one-letter or short keys, so
 * a key changed in one must change in the other. Errors take two ways: a malformed message or
 * length throws FormatError, while a passed deadline, a closed peer or a socket error returns
 * false. The frame functions loop over partial transfers, waiting for readiness before each one.
 */
#include "standins/InDesignWire.h"

#include <QJsonDocument>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace platform::standin::wire {

namespace {

// decodeRequest compares against these same strings.
const char* accessName(Access access) {
  switch (access) {
    case Access::get:
      return "get";
    case Access::put:
      return "put";
    case Access::call:
      return "call";
  }
  return "get";
}

QJsonObject parseObject(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    throw FormatError("message is not a JSON object: " + error.errorString().toStdString());
  }
  return document.object();
}

QByteArray serialise(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Waits until the socket is ready for `events`; false at the deadline.
bool waitReady(int socket, short events, Deadline deadline) {
  for (;;) {
    // Rounded up: a wait cut short by the rounding would end before the
    // deadline, and the caller would take the silence for a closed peer.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // An expired deadline fails here even if the socket is ready.
    if (left.count() <= 0) return false;
    pollfd entry{socket, events, 0};
    // poll takes its timeout as an int of milliseconds. The server's one-year deadline is
    // 31,536,000,000 ms, far above that range, so long waits are split into turns of at most a
    // minute and the rest is worked out anew.
    const int ready = ::poll(&entry, 1, int(std::min<long long>(left.count(), 60'000)));
    // Also true for a hang-up or socket error, which the following send or recv then reports.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool sendAll(int socket, const char* data, std::size_t size, Deadline deadline) {
  while (size > 0) {
    if (!waitReady(socket, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process. MSG_DONTWAIT keeps a send larger than the free buffer space from blocking past the
    // deadline.
    const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    data += sent;
    size -= std::size_t(sent);
  }
  return true;
}

bool receiveAll(int socket, char* data, std::size_t size, Deadline deadline) {
  while (size > 0) {
    if (!waitReady(socket, POLLIN, deadline)) return false;
    const ssize_t got = ::recv(socket, data, size, MSG_DONTWAIT);
    // Zero bytes means that the peer closed; the caller gets the same false between frames and in
    // the middle of one.
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    data += got;
    size -= std::size_t(got);
  }
  return true;
}

}  // namespace

QByteArray encodeRequest(const Request& request) {
  QJsonObject message;
  // An empty reference is left out, and decodeRequest turns the missing key back into an empty
  // object, which stands for the application. Empty arguments work the same way.
  if (!request.object.isEmpty()) message.insert(QStringLiteral("o"), request.object);
  message.insert(QStringLiteral("m"), request.member);
  message.insert(QStringLiteral("k"), QLatin1String(accessName(request.access)));
  if (!request.arguments.isEmpty()) message.insert(QStringLiteral("a"), request.arguments);
  return serialise(message);
}

Request decodeRequest(const QByteArray& body) {
  const QJsonObject message = parseObject(body);
  Request request;
  const QJsonValue object = message.value(QStringLiteral("o"));
  // The key may be absent, but a JSON null is refused like any other non-object.
  if (!object.isUndefined() && !object.isObject()) throw FormatError("object reference is not an object");
  request.object = object.toObject();
  if (!message.value(QStringLiteral("m")).isString()) throw FormatError("request names no member");
  request.member = message.value(QStringLiteral("m")).toString();
  const QString kind = message.value(QStringLiteral("k")).toString();
  if (kind == QLatin1String("get")) {
    request.access = Access::get;
  } else if (kind == QLatin1String("put")) {
    request.access = Access::put;
  } else if (kind == QLatin1String("call")) {
    request.access = Access::call;
  } else {
    throw FormatError("unknown access kind");
  }
  const QJsonValue arguments = message.value(QStringLiteral("a"));
  if (!arguments.isUndefined() && !arguments.isArray()) throw FormatError("arguments are not a list");
  request.arguments = arguments.toArray();
  return request;
}

QByteArray encodeReply(const Reply& reply) {
  QJsonObject message;
  if (reply.failed) {
    QJsonObject error;
    // A double holds each 32-bit code exactly, while an int would not hold codes above
    // 2,147,483,647.
    error.insert(QStringLiteral("code"), double(reply.error.code));
    error.insert(QStringLiteral("description"), reply.error.description);
    error.insert(QStringLiteral("source"), reply.error.source);
    message.insert(QStringLiteral("error"), error);
  } else {
    message.insert(QStringLiteral("value"), reply.value);
  }
  return serialise(message);
}

Reply decodeReply(const QByteArray& body) {
  const QJsonObject message = parseObject(body);
  Reply reply;
  const QJsonValue error = message.value(QStringLiteral("error"));
  if (error.isUndefined()) {
    // Tests for the key, not its content, since null is a valid value.
    if (!message.contains(QStringLiteral("value"))) throw FormatError("reply holds neither value nor error");
    reply.value = message.value(QStringLiteral("value"));
    return reply;
  }
  if (!error.isObject()) throw FormatError("error is not an object");
  const QJsonObject details = error.toObject();
  // A missing or non-numeric code becomes -1 and fails the range check below.
  const double code = details.value(QStringLiteral("code")).toDouble(-1);
  if (!(code >= 0 && code <= double(UINT32_MAX))) throw FormatError("error code out of range");
  reply.failed = true;
  reply.error.code = std::uint32_t(code);
  reply.error.description = details.value(QStringLiteral("description")).toString();
  reply.error.source = details.value(QStringLiteral("source")).toString();
  return reply;
}

bool sendFrame(int socket, const QByteArray& body, Deadline deadline) {
  // Thrown before a byte is sent, so the stream stays in step.
  if (std::uint64_t(body.size()) > maxFrameBytes) throw FormatError("frame too large");
  const auto size = std::uint32_t(body.size());
  // Big-endian: a body of 300 bytes gets the header 0, 0, 1, 44.
  const char header[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
  // Both parts share one deadline. After false, part of the frame may already be out, so the
  // connection cannot carry another.
  return sendAll(socket, header, 4, deadline) && sendAll(socket, body.constData(), std::size_t(body.size()), deadline);
}

bool receiveFrame(int socket, QByteArray& body, Deadline deadline) {
  // Unsigned, because a signed byte of 128 or more would spread its sign into the higher bits when
  // widened.
  unsigned char header[4];
  if (!receiveAll(socket, reinterpret_cast<char*>(header), 4, deadline)) return false;
  const std::uint32_t size = std::uint32_t(header[0]) << 24 | std::uint32_t(header[1]) << 16 |
                             std::uint32_t(header[2]) << 8 | std::uint32_t(header[3]);
  // Checked before the resize, so that a wrong length cannot ask for up to 4 GB.
  if (size > maxFrameBytes) throw FormatError("frame too large");
  body.resize(qsizetype(size));
  // On false the body may be partly filled and must not be used. A length of 0 gives an empty body
  // and true.
  return receiveAll(socket, body.data(), size, deadline);
}

}  // namespace platform::standin::wire
