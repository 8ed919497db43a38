// Reading POP3 server replies, apart from the connection so they can be
// tested and fuzzed on their own. Replies are bytes as received, the first
// line included.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pop3 {

inline constexpr QByteArrayView lineEnd = "\r\n";
inline constexpr QByteArrayView listEnd = "\r\n.\r\n";

// "+OK" at the start; everything else is negative.
bool isPositive(QByteArrayView reply);
// Whether the terminator lies in the bytes from `searchFrom` on (the caller
// passes the start of the bytes just received less 100, so a terminator
// split across two reads is found and old bytes are not searched again).
bool hasTerminator(QByteArrayView buffer, qsizetype searchFrom, QByteArrayView terminator);
// Bytes as the last-reply text: each byte the character of the same code, NULs dropped.
QString replyText(QByteArrayView bytes);
// The first line without its line end.
QByteArray firstLine(QByteArrayView reply);

struct MailboxStatus {
  int count = 0;
  std::uint64_t bytes = 0;
};
// "+OK count size"; nothing when a number is missing or the count is negative.
std::optional<MailboxStatus> parseStat(QByteArrayView reply);
// The sizes of a LIST listing in listing order (message n at index n-1),
// one per line up to the "." line; nothing when the listing is empty.
std::optional<std::vector<std::uint64_t>> parseList(QByteArrayView reply);
// The ids of a UIDL listing of `count` messages by their message numbers, in
// any order; nothing when a line has no number from 1 to `count` or no id,
// a number or an id comes twice, or the listing holds fewer lines.
std::optional<QStringList> parseUidl(QByteArrayView reply, int count);
// The message of a RETR or TOP reply: the bytes after the first line up to
// the terminating "." line, with the protocol's dot-stuffing undone. The
// line end of the message's last line belongs to the message.
QByteArray messageOf(QByteArrayView reply);
// The most bytes the reply to RETR or TOP of a mail LIST gave `listedSize`
// may take: twice that (dot-stuffing at worst doubles a mail) and 1 MiB for
// servers that count line ends otherwise, never more than `maxBytes`.
qsizetype messageReplyLimit(std::uint64_t listedSize, qsizetype maxBytes);

}  // namespace pop3
