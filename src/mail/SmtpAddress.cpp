/*
 * Splits a text of recipients into entries and each entry into a friendly name and an address, and
 * joins the two again for a mail header. parseRecipients() only finds the separators and leaves
 * each entry to the constructor. Neither checks the address, so isSendableAddress() has to pass
 * before one goes into an SMTP command.
 */
#include "mail/SmtpAddress.h"

#include "mail/MimeCodecs.h"
#include "platform/TextCodec.h"

namespace {

QString unquoted(QString text) {
  text = text.trimmed();
  if (text.size() >= 3 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
    text = text.mid(1, text.size() - 2);
  }
  return text;
}

// The first `open` and the first `close` after it, with at least one character between.
bool findPair(const QString& text, QChar open, QChar close, qsizetype& from, qsizetype& to) {
  from = text.indexOf(open);
  to = text.indexOf(close);
  return from >= 0 && to > from + 1;
}

}  // namespace

CKWDSMTPAddress::CKWDSMTPAddress(const QString& input) {
  const QString text = input.trimmed();
  qsizetype from = 0;
  qsizetype to = 0;
  // Tried first, so "Sales (EU) <a@b>" keeps "(EU)" in the name. An empty pair "<>" is no match
  // and ends up as a bare address, which isSendableAddress() refuses.
  if (findPair(text, QLatin1Char('<'), QLatin1Char('>'), from, to)) {
    emailAddress = unquoted(text.mid(from + 1, to - from - 1));
    friendlyName = unquoted(text.left(from));
  } else if (findPair(text, QLatin1Char('('), QLatin1Char(')'), from, to)) {
    emailAddress = unquoted(text.left(from));
    friendlyName = unquoted(text.mid(from + 1, to - from - 1));
  } else {
    emailAddress = text;
  }
}

QByteArray CKWDSMTPAddress::format() const {
  const QByteArray address = platform::toAnsi(emailAddress);
  if (friendlyName.isEmpty()) return address;
  return mime::headerPhrase(friendlyName) + " <" + address + '>';
}

std::size_t parseRecipients(const QString& text, std::vector<CKWDSMTPAddress>& list) {
  list.clear();
  bool quoted = false;
  qsizetype start = 0;
  // Runs one step past the last character so that the end closes the final entry like a separator;
  // after an unclosed quote the rest is one entry.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    const QChar c = end ? QChar() : text[i];
    if (!end && c == QLatin1Char('"')) {
      quoted = !quoted;
      continue;
    }
    if (end || (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';')))) {
      const CKWDSMTPAddress address(text.mid(start, i - start));
      if (!address.emailAddress.isEmpty()) list.push_back(address);
      start = i + 1;
    }
  }
  return list.size();
}

bool isSendableAddress(const QString& address) {
  if (address.isEmpty()) return false;
  for (const QChar c : address) {
    if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == QLatin1Char('<') || c == QLatin1Char('>')) return false;
  }
  return true;
}
