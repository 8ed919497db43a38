/*
 * Cuts the control connection's bytes into replies and picks single values out of their texts.
 * `read` takes lines from `nextLine` until the reply's end line; bytes received beyond a line wait
 * in `buffer_` for the next call, so one reader has to serve a connection throughout and be
 * cleared before a new one. Broken framing throws, while the value functions keep no state and
 * answer a text they cannot use with an empty optional.
 */
#include "engine/ftp/FtpReplies.h"

#include <QRegularExpression>

namespace ftp {

using platform::net::NetError;

namespace {

bool startsWithCode(const QByteArray& line) {
  if (line.size() < 3) return false;
  for (qsizetype i = 0; i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

// The text after "<code> " of a single-line reply.
QString afterCode(const QString& replyText) { return replyText.mid(4).trimmed(); }

}  // namespace

QByteArray FtpReplyReader::nextLine(const ReadSome& readSome) {
  qsizetype end = buffer_.indexOf('\n');
  while (end < 0) {
    // Tested before each read, so an unfinished line outgrows the limit by no more than one chunk.
    if (buffer_.size() > maxLineBytes) throw NetError(NetError::Kind::Io, QStringLiteral("reply line too long"));
    char chunk[4096];
    const std::size_t done = readSome(chunk, sizeof chunk);
    if (done == 0) throw NetError(NetError::Kind::Io, QStringLiteral("the server closed the connection"));
    // The older bytes are known to hold no line feed, so only the new chunk is searched.
    const qsizetype searchFrom = buffer_.size();
    buffer_.append(chunk, static_cast<qsizetype>(done));
    end = buffer_.indexOf('\n', searchFrom);
  }
  QByteArray line = buffer_.left(end + 1);
  buffer_.remove(0, end + 1);
  return line;
}

FtpReply FtpReplyReader::read(const ReadSome& readSome, const LineSeen& seen) {
  FtpReply reply;
  QStringList lines;
  QByteArray code;
  qsizetype replyBytes = 0;
  for (;;) {
    QByteArray raw = nextLine(readSome);
    // Line ends count: a reply of empty lines must end at the limit too.
    replyBytes += raw.size();
    if (replyBytes > maxReplyBytes) {
      throw NetError(NetError::Kind::Io, QStringLiteral("reply longer than %1 bytes").arg(maxReplyBytes));
    }
    // `nextLine` returns a line with its line feed, so this removes exactly that byte.
    raw.chop(1);
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = QString::fromUtf8(raw);
    // Runs before the code is checked, so a malformed first line is passed on as well.
    if (seen) seen(line);
    lines << line;
    // The first line fixes the code; a multi-line reply ends with the same
    // three digits and a space (or nothing after them).
    if (lines.size() == 1) {
      if (!startsWithCode(raw)) throw NetError(NetError::Kind::Io, QStringLiteral("malformed reply: %1").arg(line));
      code = raw.left(3);
      reply.code = code.toInt();
      // "220 Ready" is complete at once, while "220-Welcome" opens a multi-line reply. Inside that
      // one, "220-more" or a line with another code is plain text and reading goes on until "220 "
      // or a bare "220".
      if (raw.size() == 3 || raw[3] != '-') break;
    } else if (raw.startsWith(code) && (raw.size() == 3 || raw[3] == ' ')) {
      break;
    }
  }
  reply.text = lines.join(QLatin1Char('\n'));
  return reply;
}

std::optional<std::uint16_t> passivePort(const QString& replyText, bool extended) {
  static const QRegularExpression pasv(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
  static const QRegularExpression epsv(QStringLiteral("\\(\\|\\|\\|(\\d+)\\|\\)"));
  const QRegularExpressionMatch match = (extended ? epsv : pasv).match(replyText);
  if (!match.hasMatch()) return std::nullopt;
  // Each number is read whole first: digits beyond an int's range give no port.
  bool ok = false;
  qint64 port = 0;
  if (extended) {
    port = match.captured(1).toLongLong(&ok);
  } else {
    bool lowOk = false;
    const qint64 high = match.captured(5).toLongLong(&ok);
    const qint64 low = match.captured(6).toLongLong(&lowOk);
    ok = ok && lowOk && high <= 255 && low <= 255;
    // The port comes as two bytes, high one first: "195,80" gives 195 * 256 + 80 = 50000.
    if (ok) port = high * 256 + low;
  }
  // The range is tested before the cast, which would otherwise wrap 65536 to 0.
  if (!ok || port <= 0 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

// A quote inside the name arrives doubled, so the pattern reads past pairs and stops at a single
// one: "/a""b" gives /a"b.
std::optional<QString> quotedFolder(const QString& replyText) {
  static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"]|\"\")*)\""));
  const QRegularExpressionMatch match = quoted.match(replyText);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

std::optional<std::uint64_t> replySize(const QString& replyText) {
  bool ok = false;
  const std::uint64_t size = afterCode(replyText).toULongLong(&ok);
  if (!ok) return std::nullopt;
  return size;
}

std::optional<QDateTime> replyTime(const QString& replyText) {
  // The first 14 characters end at the seconds, which drops a fraction such as ".123".
  QDateTime time = QDateTime::fromString(afterCode(replyText).left(14), QStringLiteral("yyyyMMddHHmmss"));
  if (!time.isValid()) return std::nullopt;
  // Relabels the parsed time as UTC and keeps its digits; a conversion would shift them by the
  // local offset.
  time.setTimeSpec(Qt::UTC);
  return time;
}

std::optional<QString> replyChecksum(const QString& replyText, int minDigits, int maxDigits) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
  const QString value = replyText.section(QLatin1Char(' '), -1).trimmed().toLower();
  if (value.size() < minDigits || value.size() > maxDigits || !hex.match(value).hasMatch()) return std::nullopt;
  // Servers may leave out leading zeros: with `maxDigits` 8, "1A2B3C" becomes "001a2b3c", so equal
  // checksums compare equal as text.
  return value.rightJustified(maxDigits, QLatin1Char('0'));
}

QStringList replyFeatures(const QString& replyText) {
  const QStringList lines = replyText.split(QLatin1Char('\n'));
  QStringList features;
  // The first and last lines frame the list, so a reply of one or two lines gives no features.
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) features << lines[i].trimmed().toUpper();
  return features;
}

}  // namespace ftp
