// The encodings of outgoing mail: "Q" encoded words (RFC 2047) for the
// subject and display names, quoted-printable text parts, Base64 in lines of 76 characters for
// attachments, dot-stuffing for the SMTP data phase, and the lenient Base64
// decoding of server challenges; and the header forms of texts that are
// not plain ASCII (names and subjects in UTF-8).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace mime {

// Quoted-printable as the mail parts use it: CR and LF travel as =0D and
// =0A, a space or tab is kept only before column 64, and a soft line break
// ("=" CR LF) follows once a line reaches 65 characters.
QByteArray quotedPrintable(QByteArrayView bytes);

// Base64 lines of 76 characters joined by CR LF, none after the last.
class Base64Lines {
 public:
  static constexpr int lineLength = 76;
  static constexpr int lineBytes = 57;  // the input of one full line
  // Appends the encoding of `bytes` to `out`; input of any size, in any pieces.
  void write(QByteArrayView bytes, QByteArray& out);
  // Appends the last (short) line.
  void finish(QByteArray& out);

 private:
  void emitLine(QByteArrayView line, QByteArray& out);
  QByteArray pending_;
  bool started_ = false;
};

// A "." before the text when it starts with one, and "\r\n.." for every "\r\n.".
QByteArray dotStuffed(QByteArrayView text);

// Base64 that skips every character outside the alphabet (the CR LF of a
// reply line, for instance); the padding yields no bytes.
QByteArray decodeBase64Lenient(QByteArrayView text);

// The text as the inside of a quoted header string: CR, LF and NUL become
// spaces, and '"' and '\' are escaped, so no name can end the string or the line.
QByteArray quotedHeaderText(QByteArrayView text);

// `text` as "Q" encoded words of UTF-8 (RFC 2047), each at most 75
// characters and cut between characters, folded with CR LF and a space; the
// first word leaves room for `headerNameLength` characters before it.
QByteArray utf8EncodedWords(const QString& text, int headerNameLength);

// A header parameter: `name="value"` for printable ASCII (quotes and
// backslashes escaped), else `name*=utf-8''value` with the value's UTF-8
// bytes percent-encoded (RFC 2231). When it does not fit on the header
// line after the `lineStart` characters already there, it is folded into
// RFC 2231 continuations (`name*0*=utf-8''...;`, `name*1*=...`), each on a
// line of its own of at most 78 characters, cut between characters.
QByteArray headerParameter(QByteArrayView name, const QString& value, qsizetype lineStart = 0);

// A display name: a quoted string for printable ASCII, else encoded words.
QByteArray headerPhrase(const QString& text);

}  // namespace mime
