/*
 * Rewrites the start tags of an XML text so that clear password attributes become ciphered ones.
 * One expression finds the tags, and cipheredTag then walks the attributes of each tag that
 * mentions a password, decodes the clear value and hands it to encodePassword. Both levels copy
 * the text between replacements unchanged, using last as the end of what has been dealt with.
 */
#include "app/cipher/ClearPasswords.h"

#include "app/cipher/PasswordCipher.h"
#include "platform/TextCodec.h"

#include <QRegularExpression>
#include <QString>

namespace {

enum class ClearForm { none, ansi, wide };

// The ciphered names end in "c2" and so match neither suffix; they come out as none and stay as
// they are.
ClearForm clearFormOf(const QString& name) {
  const QString lower = name.toLower();
  if (lower.endsWith(QLatin1String("passwordw"))) return ClearForm::wide;
  if (lower.endsWith(QLatin1String("password"))) return ClearForm::ansi;
  return ClearForm::none;
}

// The attribute name without its clear-form suffix ("w").
QString baseName(const QString& name, ClearForm form) { return form == ClearForm::wide ? name.chopped(1) : name; }

QString cipheredTag(const QString& tag) {
  static const QRegularExpression attribute(QStringLiteral(R"re((\s+)([A-Za-z_:][-\w:.]*)(\s*=\s*)("[^"]*"|'[^']*'))re"));
  QStringList names;
  // The names are collected in a pass of their own, since the ciphered attribute may stand after
  // the clear one.
  for (auto it = attribute.globalMatch(tag); it.hasNext();) names << it.next().captured(2).toLower();
  QString out;
  qsizetype last = 0;
  for (auto it = attribute.globalMatch(tag); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const ClearForm form = clearFormOf(m.captured(2));
    if (form == ClearForm::none) continue;
    out += tag.mid(last, m.capturedStart() - last);
    // Moved on before the checks below, so an attribute that is dropped disappears together with
    // the white space before it.
    last = m.capturedEnd();
    const QString base = baseName(m.captured(2), form);
    const QString cipheredName = base + QStringLiteral("c2");
    // The ciphered form wins when the element has it; a second clear form goes too.
    if (names.contains(cipheredName.toLower())) continue;
    names << cipheredName.toLower();
    // Group 4 includes the quotes, which are cut off first. Qt's decoder adds no zero bytes for
    // padding, so the password doesn't grow.
    const QByteArray stored = QByteArray::fromBase64(m.captured(4).mid(1).chopped(1).toLatin1());
    const QString clear = form == ClearForm::wide ? platform::fromUtf16LE(stored) : platform::fromAnsi(stored);
    if (clear.isEmpty()) continue;  // none stored: nothing to keep
    out += m.captured(1) + cipheredName + m.captured(3) + QLatin1Char('"') + encodePassword(clear) + QLatin1Char('"');
  }
  return out + tag.mid(last);
}

}  // namespace

QByteArray withPasswordsCiphered(const QByteArray& xml) {
  // Start tags, with ">" allowed inside quoted values.
  static const QRegularExpression startTag(QStringLiteral(R"re(<[A-Za-z_:][^\s/>]*(?:\s+[^\s=/>]+\s*=\s*(?:"[^"]*"|'[^']*'))*\s*/?>)re"));
  if (!xml.contains("assword")) return xml;
  const QString text = QString::fromUtf8(xml);
  QString out;
  qsizetype last = 0;
  bool changed = false;
  for (auto it = startTag.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (!m.captured(0).contains(QLatin1String("assword"), Qt::CaseInsensitive)) continue;
    const QString ciphered = cipheredTag(m.captured(0));
    if (ciphered == m.captured(0)) continue;
    out += text.mid(last, m.capturedStart() - last) + ciphered;
    last = m.capturedEnd();
    changed = true;
  }
  // Without a replacement the caller gets its own bytes back, not a copy that went through UTF-16
  // and could differ where the input isn't valid UTF-8.
  if (!changed) return xml;
  return (out + text.mid(last)).toUtf8();
}
