/*
 * Cuts request frames out of received bytes and builds request frames, reply headers and error
 * replies. The reader collects a header, checks its length field, then collects the payload,
 * keeping its place between calls in its members. One reader therefore serves one stream, fed in
 * order.
 */
#include "engine/socket/SocketFrames.h"

#include "app/CWException.h"

#include <QtEndian>

namespace socketlink {

void RequestFrameReader::feed(const char* bytes, qsizetype count, std::vector<RequestFrame>& complete) {
  while (count > 0) {
    if (!readingPayload_) {
      const qsizetype take = std::min<qsizetype>(count, requestHeaderSize - header_.size());
      header_.append(bytes, take);
      bytes += take;
      count -= take;
      if (header_.size() < requestHeaderSize) break;
      const auto* raw = reinterpret_cast<const uchar*>(header_.constData());
      const std::uint32_t total = qFromLittleEndian<std::uint32_t>(raw + 6);
      // Checked before the subtraction and the reserve, which keeps the payload length between 0
      // and 99,990. After a throw header_ stays full, so further bytes throw again.
      if (total < minFrameLength || total > maxFrameLength) throwW("XML input length wrong %lu", total);
      current_ = RequestFrame{qFromLittleEndian<std::uint32_t>(raw), qFromLittleEndian<std::uint16_t>(raw + 4), {}};
      payloadLength_ = total - requestHeaderSize;
      current_.payload.reserve(payloadLength_);
      header_.clear();
      readingPayload_ = true;
    }
    // Reached even when the header used up the input: a total of 10 means 0 payload bytes, and
    // that frame completes at once.
    const qsizetype take = std::min<qsizetype>(count, payloadLength_ - current_.payload.size());
    current_.payload.append(bytes, take);
    bytes += take;
    count -= take;
    if (current_.payload.size() == payloadLength_) {
      complete.push_back(std::move(current_));
      current_ = {};
      readingPayload_ = false;
    }
  }
}

QByteArray encodeRequestFrame(std::uint32_t headerValue, std::uint16_t dataPort, const QByteArray& payload) {
  QByteArray frame(requestHeaderSize, '\0');
  auto* raw = reinterpret_cast<uchar*>(frame.data());
  qToLittleEndian<std::uint32_t>(headerValue, raw);
  qToLittleEndian<std::uint16_t>(dataPort, raw + 4);
  // Counts the header too: 90 payload bytes are written as 100.
  qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(payload.size() + requestHeaderSize), raw + 6);
  return frame + payload;
}

QByteArray encodeReplyHeader(std::uint64_t dataLength, std::uint32_t status, QByteArray text) {
  // Cut before the cast below, which would turn a size of 65,536 into 0.
  text.truncate(0xFFFF);
  QByteArray header(replyHeaderSize, '\0');
  auto* raw = reinterpret_cast<uchar*>(header.data());
  qToLittleEndian<std::uint64_t>(dataLength, raw);
  qToLittleEndian<std::uint32_t>(status, raw + 8);
  qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(text.size()), raw + 12);
  return header + text;
}

QString xmlEscape(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  // One pass over the source, so the ampersands of inserted entities are not escaped again.
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&': escaped += QStringLiteral("&amp;"); break;
      case '<': escaped += QStringLiteral("&lt;"); break;
      case '>': escaped += QStringLiteral("&gt;"); break;
      case '"': escaped += QStringLiteral("&quot;"); break;
      case '\'': escaped += QStringLiteral("&apos;"); break;
      default: escaped += c;
    }
  }
  return escaped;
}

QString errorReplyXml(int code, const QString& message) {
  // The message goes in last, so a %1 inside it stays as text.
  return QStringLiteral("<comdll><error code=\"%1\">%2</error></comdll>").arg(code).arg(xmlEscape(message));
}

}  // namespace socketlink
