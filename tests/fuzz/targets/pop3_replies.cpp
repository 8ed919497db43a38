// A POP3 server's replies: STAT, LIST, UIDL and a RETR reply, read in pieces
// as they arrive, the terminator search included.
#include "FuzzSupport.h"

#include "mail/Pop3Replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray reply = fuzzsupport::bytes(data, size);
  pop3::isPositive(reply);
  pop3::replyText(reply);
  pop3::firstLine(reply);
  pop3::parseStat(reply);
  pop3::parseList(reply);
  pop3::parseUidl(reply, static_cast<int>(size % 7));
  pop3::messageOf(reply);
  // As the client reads it: 7-byte pieces, each time searching the new bytes and 100 before them.
  QByteArray buffer;
  for (qsizetype at = 0; at < reply.size(); at += 7) {
    const qsizetype searchFrom = buffer.size() - 100;
    buffer += reply.mid(at, 7);
    if (pop3::hasTerminator(buffer, searchFrom, pop3::listEnd)) break;
  }
  return 0;
}
