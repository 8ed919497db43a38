// The wire between the program and the InDesign stand-in process: one
// request or reply per frame (a 4-byte big-endian length, then UTF-8 JSON)
// over a Unix domain socket.
//
// A request names an object reference, a member (the four-character code of
// the scripting interface; "0" is an object's name or a collection's item by
// index, "cnte" a collection's count), the kind of access and its arguments.
// A reply carries a value or an error with its code, description and source
// (an automation error as the application raises it). Object references are
// JSON objects the server makes and the program hands back unchanged.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace platform::standin::wire {

// The largest frame either side accepts: a reply never holds more than a
// page's texts, so anything larger is a peer out of step.
constexpr std::uint32_t maxFrameBytes = 16u * 1024 * 1024;

enum class Access { get, put, call };

struct Request {
  QJsonObject object;  // empty: the application
  QString member;
  Access access = Access::get;
  QJsonArray arguments;
};

struct ErrorInfo {
  std::uint32_t code = 0;
  QString description;
  QString source;
};

struct Reply {
  bool failed = false;
  QJsonValue value;
  ErrorInfo error;
};

// A frame or message that breaks the format.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QByteArray encodeRequest(const Request& request);
Request decodeRequest(const QByteArray& body);  // throws FormatError
QByteArray encodeReply(const Reply& reply);
Reply decodeReply(const QByteArray& body);  // throws FormatError

// The four-character code as the big-endian number the interface uses for
// enumeration values ('lmis' for a missing link).
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
         std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

// Frame I/O on a connected stream socket with an absolute deadline (the
// real monotonic clock: a test's manual program clock must not stop a call's
// time limit). `sendFrame` and `receiveFrame` return false when the deadline
// passed or the peer went; `receiveFrame` throws FormatError for a length
// above maxFrameBytes.
using Deadline = std::chrono::steady_clock::time_point;
bool sendFrame(int socket, const QByteArray& body, Deadline deadline);
bool receiveFrame(int socket, QByteArray& body, Deadline deadline);

}  // namespace platform::standin::wire
