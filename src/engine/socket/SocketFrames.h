// The two frames of the socket link, little-endian without padding.
//
// Request (component -> Vandrel, control connection): u32 header value (kept,
// never interpreted), u16 data port, u32 total length including these 10
// bytes (10 to 100,000), then the XML payload.
// Reply (Vandrel -> component, data connection): u64 data length, u32 status,
// u16 text length, the text in ANSI, then the data.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace socketlink {

constexpr int requestHeaderSize = 10;
constexpr std::uint32_t minFrameLength = 10;
constexpr std::uint32_t maxFrameLength = 100'000;
constexpr int replyHeaderSize = 14;
constexpr std::uint32_t errorStatus = 1;

struct RequestFrame {
  std::uint32_t headerValue = 0;
  std::uint16_t dataPort = 0;
  QByteArray payload;
};

// Cuts frames out of the control stream, whatever the sizes of the pieces it
// is fed: a frame may arrive split over many reads or several frames in one.
class RequestFrameReader {
 public:
  // Appends `count` bytes; the frames they complete go to `complete`. Throws
  // a CWException ("XML input length wrong %lu") for a total length out of
  // range, after handing over the frames before it; the stream cannot be
  // resynchronised after that.
  void feed(const char* bytes, qsizetype count, std::vector<RequestFrame>& complete);
  // True while part of a frame has been received.
  bool midFrame() const { return header_.size() > 0 || readingPayload_; }

 private:
  QByteArray header_;
  bool readingPayload_ = false;
  RequestFrame current_;
  qsizetype payloadLength_ = 0;
};

QByteArray encodeRequestFrame(std::uint32_t headerValue, std::uint16_t dataPort, const QByteArray& payload);

// The 14-byte reply header followed by `text` (already in ANSI, at most
// 65,535 bytes; longer text is cut because the length field has 16 bits).
QByteArray encodeReplyHeader(std::uint64_t dataLength, std::uint32_t status, QByteArray text);

// <comdll><error code="%i">%s</error></comdll> with the message escaped.
QString errorReplyXml(int code, const QString& message);
QString xmlEscape(const QString& text);

}  // namespace socketlink
