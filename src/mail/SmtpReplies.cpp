/*
 * Parses raw reply bytes without keeping any state. While a reply is still arriving,
 * checkReplyLines rejects bytes that are no reply and isCompleteReply tells when to stop reading;
 * replyCode, authCapability and challengeOf then take the finished reply apart.
 */
#include "mail/SmtpReplies.h"

#include "mail/MimeCodecs.h"

#include <QList>

namespace smtp {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

qsizetype lastLineStart(QByteArrayView reply) {
  // From the third-last byte backwards: the CR LF that ends the reply itself is skipped.
  for (qsizetype i = reply.size() - 3; i >= 1; --i) {
    if (reply[i] == '\n' && reply[i - 1] == '\r') return i + 1;
  }
  return 0;
}

bool isCompleteReply(QByteArrayView reply) {
  if (!reply.endsWith("\r\n")) return false;
  const QByteArrayView last = reply.sliced(lastLineStart(reply));
  if (last.size() < 5 || !isDigit(last[0]) || !isDigit(last[1]) || !isDigit(last[2])) return false;
  // "250 text" CR LF, or "250" CR LF: a reply code needs no text.
  return last[3] == ' ' || last.size() == 5;
}

qsizetype checkReplyLines(QByteArrayView reply, qsizetype from) {
  for (;;) {
    const qsizetype end = reply.indexOf("\r\n", from);
    // The caller passes this back as `from`, so checked lines are not scanned again: "250-a" CR LF
    // "25" gives 7.
    if (end < 0) return from;
    const QByteArrayView line = reply.sliced(from, end - from);
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2])) return -1;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return -1;
    from = end + 2;
  }
}

int replyCode(QByteArrayView reply) {
  const QByteArrayView last = reply.sliced(lastLineStart(reply));
  if (last.size() < 3 || !isDigit(last[0]) || !isDigit(last[1]) || !isDigit(last[2])) return 0;
  return (last[0] - '0') * 100 + (last[1] - '0') * 10 + (last[2] - '0');
}

QByteArray authCapability(QByteArrayView ehloReply) {
  const QList<QByteArray> lines = ehloReply.toByteArray().split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line greets
    const QByteArray line = lines[i].trimmed();
    if (line.size() < 9 || (line[3] != '-' && line[3] != ' ')) continue;
    // "250-AUTH LOGIN PLAIN" has its keyword at 4 to 8 and the list from 9. The first such line
    // wins.
    const QByteArray keyword = line.mid(4, 5).toUpper();
    if (keyword == "AUTH " || keyword == "AUTH=") return line.mid(9).toUpper();
  }
  return {};
}

AuthMethod pickAuthMechanism(QByteArrayView capability) {
  const QList<QByteArray> words = capability.toByteArray().toUpper().simplified().split(' ');
  // This order decides, not the server's.
  for (const auto& [name, method] : {std::pair{"CRAM-MD5", AuthCramMd5}, {"LOGIN", AuthLogin}, {"PLAIN", AuthPlain}}) {
    if (words.contains(QByteArray(name))) return method;
  }
  return AuthNone;
}

QByteArray challengeOf(QByteArrayView reply) { return mime::decodeBase64Lenient(reply.size() > 4 ? reply.sliced(4) : QByteArrayView()); }

bool isLoginPrompt(QByteArrayView challenge, QByteArrayView what) {
  QByteArray word;
  for (const char c : challenge) {
    if (c != ' ' && c != '\t' && c != '\0') word += c;
  }
  // Blanks are gone by now, so the colon of "Username: " is last and can be cut.
  if (word.endsWith(':')) word.chop(1);
  return word.toLower() == what;
}

}  // namespace smtp
