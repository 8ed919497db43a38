#include "mail/Pop3Replies.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pop3 {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at `at` (leading blanks skipped); nothing without a digit.
std::optional<std::uint64_t> numberAt(QByteArrayView text, qsizetype& at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  if (at >= text.size() || !isDigit(text[at])) return std::nullopt;
  std::uint64_t value = 0;
  for (; at < text.size() && isDigit(text[at]); ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The lines after the first, without their line ends, up to the end of the bytes.
QByteArrayView afterFirstLine(QByteArrayView reply) {
  const qsizetype lf = reply.indexOf('\n');
  return lf < 0 ? QByteArrayView() : reply.sliced(lf + 1);
}

}  // namespace

bool isPositive(QByteArrayView reply) { return reply.startsWith("+OK"); }

bool hasTerminator(QByteArrayView buffer, qsizetype searchFrom, QByteArrayView terminator) {
  return buffer.sliced(std::clamp<qsizetype>(searchFrom, 0, buffer.size())).indexOf(terminator) >= 0;
}

QString replyText(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    if (c != '\0') text += QChar(static_cast<unsigned char>(c));
  }
  return text;
}

QByteArray firstLine(QByteArrayView reply) {
  const qsizetype cr = reply.indexOf('\r');
  return cr < 0 ? QByteArray() : reply.first(cr).toByteArray();
}

std::optional<MailboxStatus> parseStat(QByteArrayView reply) {
  if (reply.size() < 3) return std::nullopt;
  qsizetype at = 3;
  const auto count = numberAt(reply, at);
  if (!count || *count > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
  if (at >= reply.size() || !isBlank(reply[at])) return std::nullopt;
  const auto bytes = numberAt(reply, at);
  if (!bytes) return std::nullopt;
  return MailboxStatus{static_cast<int>(*count), *bytes};
}

std::optional<std::vector<std::uint64_t>> parseList(QByteArrayView reply) {
  QByteArrayView rest = afterFirstLine(reply);
  if (rest.isEmpty()) return std::nullopt;
  std::vector<std::uint64_t> sizes;
  while (!rest.isEmpty() && !rest.startsWith('.')) {
    const qsizetype lf = rest.indexOf('\n');
    const QByteArrayView line = lf < 0 ? rest : rest.first(lf);
    rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
    // "number size": the size follows the first blank.
    qsizetype at = 0;
    while (at < line.size() && !isBlank(line[at])) ++at;
    if (at == line.size()) continue;
    if (const auto size = numberAt(line, at)) sizes.push_back(*size);
  }
  return sizes;
}

std::optional<QStringList> parseUidl(QByteArrayView reply, int count) {
  QByteArrayView rest = afterFirstLine(reply);
  if (rest.isEmpty()) return std::nullopt;
  // By each line's message number: an id must never be taken for another
  // mail's. Grown by the lines that came, not by the count the server claims.
  std::vector<std::pair<std::uint64_t, QString>> numbered;
  std::unordered_set<QString> seen;
  for (int i = 0; i < count; ++i) {
    const qsizetype lf = rest.indexOf('\n');
    const QByteArrayView line = lf < 0 ? rest : rest.first(lf);
    rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
    qsizetype at = 0;
    const auto number = numberAt(line, at);  // none on the "." line of a short listing
    if (!number || at >= line.size() || line[at] != ' ') return std::nullopt;
    while (at < line.size() && line[at] == ' ') ++at;
    qsizetype end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\r' && line[end] != '\n') ++end;
    if (end == at) return std::nullopt;
    QString id = replyText(line.sliced(at, end - at));
    // Two mails of one id: the second would be taken for the first one delivered and deleted unread.
    if (!seen.insert(id).second) return std::nullopt;
    numbered.emplace_back(*number, std::move(id));
  }
  std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList ids;
  for (auto& [number, id] : numbered) {
    if (number != std::uint64_t(ids.size()) + 1) return std::nullopt;  // each of 1 to count once
    ids << std::move(id);
  }
  return ids;
}

QByteArray messageOf(QByteArrayView reply) {
  const qsizetype lf = reply.indexOf('\n');
  if (lf < 0) return {};
  // The terminator may begin with the line end of the first line: an empty message.
  const qsizetype end = reply.indexOf(listEnd, std::max<qsizetype>(lf - 1, 0));
  const qsizetype bodyEnd = end < 0 ? reply.size() : std::max(end + 2, lf + 1);
  const QByteArrayView body = reply.sliced(lf + 1, bodyEnd - (lf + 1));
  QByteArray message;
  message.reserve(body.size());
  bool lineStart = true;
  for (const char c : body) {
    if (!(lineStart && c == '.')) message += c;
    lineStart = c == '\n';
  }
  return message;
}

qsizetype messageReplyLimit(std::uint64_t listedSize, qsizetype maxBytes) {
  constexpr std::uint64_t slack = std::uint64_t(1) << 20;
  const auto max = static_cast<std::uint64_t>(maxBytes);
  if (listedSize >= max) return maxBytes;
  return static_cast<qsizetype>(std::min(max, 2 * listedSize + slack));
}

}  // namespace pop3
