// The control connection's replies as the server sends them: bytes cut into
// lines, the lines of a multi-line reply gathered up to its end line, and the
// values the client takes from reply texts (the passive port, the working
// folder, a size, a time, a checksum, the feature list). Nothing here touches
// a socket: the reader pulls its bytes through a function, so the same code
// reads a live connection and a fuzzer's input.
#pragma once

#include "platform/net/Socket.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace ftp {

struct FtpReply {
  int code = 0;  // the first line's three digits
  QString text;  // all lines, joined by "\n"
  int kind() const { return code / 100; }
};

class FtpReplyReader {
 public:
  // What a server may send at most: one line and one reply (all its lines,
  // line ends counted). Beyond them the reply is refused, so a hostile
  // server cannot fill the memory.
  static constexpr qsizetype maxLineBytes = qsizetype(64) << 10;
  static constexpr qsizetype maxReplyBytes = qsizetype(1) << 20;

  // Fills up to `size` bytes of `buffer`; 0 when the peer closed. May throw
  // (a time-out, a cancel).
  using ReadSome = std::function<std::size_t(char* buffer, std::size_t size)>;
  using LineSeen = std::function<void(const QString& line)>;

  // The next whole reply, each of its lines passed to `seen` as it arrives.
  // Throws platform::net::NetError (Io) for a closed connection, a line or
  // reply over its limit and a first line without a three-digit code.
  FtpReply read(const ReadSome& readSome, const LineSeen& seen);
  // A new connection: bytes of the old one are dropped.
  void clear() { buffer_.clear(); }

 private:
  QByteArray nextLine(const ReadSome& readSome);

  QByteArray buffer_;  // received, not yet read as lines
};

// The data port a PASV (227, "h1,h2,h3,h4,p1,p2") or EPSV (229, "(|||port|)")
// reply names; none when the reply names no port from 1 to 65535.
std::optional<std::uint16_t> passivePort(const QString& replyText, bool extended);
// The folder of a 257 reply: the first quoted text, doubled quotes made single.
std::optional<QString> quotedFolder(const QString& replyText);
// The number after the code of a 213 reply to SIZE.
std::optional<std::uint64_t> replySize(const QString& replyText);
// The UTC time "yyyyMMddHHmmss" (fractions ignored) after the code of a 213 reply to MDTM.
std::optional<QDateTime> replyTime(const QString& replyText);
// The reply's last word as a checksum of `minDigits` to `maxDigits` hex
// digits, lower case, left-padded with zeros to `maxDigits`.
std::optional<QString> replyChecksum(const QString& replyText, int minDigits, int maxDigits);
// The feature lines of a 211 reply to FEAT (the lines between the first and
// the last), trimmed and upper case.
QStringList replyFeatures(const QString& replyText);

}  // namespace ftp
