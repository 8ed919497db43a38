/*
 * Removes passwords from the bytes of a crash report. The learn methods come first: they gather
 * secrets from the settings XML and the profile, and learnSecret stores in forms_ the encodings in
 * which each may appear. scrub then strips user information from URLs and masks every stored form,
 * so it can mask only what was learned before the call. scrubProfile works by key name instead and
 * needs nothing learned.
 */
#include "app/CrashReportScrubber.h"

#include "app/Base64.h"
#include "app/CrashReport.h"
#include "app/PasswordCipher.h"
#include "platform/TextCodec.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace {

bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
}

bool endsUserInfo(char c) {
  return c == '@' || c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' ||
         static_cast<unsigned char>(c) <= ' ';
}

// Calls `found` with the user information of every "scheme://user:pass@"
// in the bytes, and returns them without it.
template <typename Found>
QByteArray withoutUserInfo(const QByteArray& bytes, Found found) {
  QByteArray out;
  out.reserve(bytes.size());
  qsizetype copied = 0;
  for (qsizetype mark = bytes.indexOf("://"); mark >= 0; mark = bytes.indexOf("://", mark + 3)) {
    qsizetype scheme = mark;
    while (scheme > 0 && isSchemeChar(bytes[scheme - 1])) --scheme;
    // Without a scheme in front, "://" does not start a URL.
    if (scheme == mark) continue;
    const qsizetype start = mark + 3;
    qsizetype end = start;
    while (end < bytes.size() && !endsUserInfo(bytes[end])) ++end;
    if (end == start || end >= bytes.size() || bytes[end] != '@') continue;
    found(bytes.mid(start, end - start));
    out.append(bytes.constData() + copied, start - copied);
    copied = end + 1;
  }
  out.append(bytes.constData() + copied, bytes.size() - copied);
  return out;
}

QByteArray xmlEscaped(QByteArray text) {
  // The ampersand goes first, or the entities made by the later steps would be escaped again.
  return text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;").replace('\'', "&apos;");
}

QString xmlUnescaped(QString text) {
  static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
  QString out;
  qsizetype last = 0;
  for (auto it = numeric.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    bool ok = false;
    const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
    // A number that does not convert, such as "&#3C;" with hex digits but no x, stays as it was
    // written.
    out += ok ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) : m.captured(0);
    last = m.capturedEnd();
  }
  out += text.mid(last);
  // "&amp;" is replaced last, so that "&amp;lt;" yields the text "&lt;" and not "<".
  return out.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
      .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// The part of the Base64 text of `bytes` that is the same wherever they
// start in a longer text (`shift` bytes after a three-byte boundary).
QByteArray stableBase64(const QByteArray& bytes, int shift) {
  const QByteArray text = base64::encode(QByteArray(shift, '\0') + bytes);
  // A Base64 character carries 6 bits. begin rounds up past characters that share bits with the
  // bytes in front, and end rounds down before those that share bits with what follows, padding
  // included. Four bytes at shift 1 give begin 13 / 6 = 2 and end 40 / 6 = 6: four characters that
  // do not depend on the neighbours.
  const qsizetype begin = (8 * shift + 5) / 6;
  const qsizetype end = 8 * (shift + bytes.size()) / 6;
  return end > begin ? text.mid(begin, end - begin) : QByteArray();
}

// Percent encoding may be written with either case of hex digit; toPercentEncoding gives "%2F",
// and this adds "%2f". Only the two digits after each percent sign change, not the letters of the
// secret.
QByteArray withLowerHex(QByteArray percent) {
  for (qsizetype i = percent.indexOf('%'); i >= 0 && i + 2 < percent.size(); i = percent.indexOf('%', i + 3)) {
    percent[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(percent[i + 1])));
    percent[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(percent[i + 2])));
  }
  return percent;
}

}  // namespace

void CrashReportScrubber::learnForms(const QByteArray& form) {
  // Masking a very short form would hit unrelated text all over the report.
  if (form.size() < minimumSearchedLength) return;
  // Encodings often coincide, for example when a secret has no character that XML escapes.
  if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
}

void CrashReportScrubber::learnSecret(const QString& secret) {
  const QByteArray utf8 = secret.toUtf8();
  if (utf8.size() < minimumSearchedLength) return;
  learnForms(utf8);
  learnForms(xmlEscaped(utf8));
  const QByteArray percent = QUrl::toPercentEncoding(secret);
  learnForms(percent);
  learnForms(withLowerHex(percent));
  const QByteArray wide = platform::toUtf16LE(secret);
  // Base64 works in groups of three bytes, so a secret inside a longer text can start at three
  // different offsets, and each gives different characters.
  for (const QByteArray& bytes : {utf8, wide}) {
    for (int shift = 0; shift < 3; ++shift) {
      const QByteArray piece = stableBase64(bytes, shift);
      // Too short a piece would mask random text.
      if (piece.size() >= minimumSearchedLength + 2) learnForms(piece);
    }
  }
  learnForms(wide);
  QByteArray bigEndian = wide;
  // Swapping the bytes of each pair turns UTF-16LE into UTF-16BE.
  for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
  learnForms(bigEndian);
  learnForms(encodePassword(secret).toLatin1());
}

void CrashReportScrubber::learnSettings(const QByteArray& xml) {
  static const QRegularExpression attribute(QStringLiteral(R"re(([A-Za-z_:][-\w:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
  const QString text = QString::fromUtf8(xml);
  std::vector<std::pair<QString, QString>> attributes;
  QByteArray key;
  for (auto it = attribute.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Group 2 is null when the value stands in single quotes; group 3 holds it then.
    const QString value = xmlUnescaped(m.captured(2).isNull() ? m.captured(3) : m.captured(2));
    if (m.captured(1).compare(QStringLiteral("passwordkey"), Qt::CaseInsensitive) == 0) key = value.toUtf8();
    // The attributes are collected first and examined in a second pass, because the key may stand
    // after the passwords it decodes. If several keys occur, the last one counts.
    attributes.emplace_back(m.captured(1), value);
  }
  std::unique_ptr<PasswordCipher> cipher;
  try {
    cipher = std::make_unique<PasswordCipher>(key.isEmpty() ? PasswordCipher::defaultKey() : key);
  } catch (const std::invalid_argument&) {
    // A key that the cipher rejects must not stop the learning, so the default cipher takes over.
    cipher = std::make_unique<PasswordCipher>();
  }
  for (const auto& [name, value] : attributes) {
    if (isPasswordName(name.toUtf8())) {
      learnSecret(value);
      learnForms(value.toUtf8());
      // Values under names ending in "c2" are also decoded, so that both the stored text and the
      // plain password are masked.
      if (name.endsWith(QStringLiteral("c2"), Qt::CaseInsensitive)) {
        if (const auto plain = cipher->decode(value)) learnSecret(*plain);
      }
    }
    withoutUserInfo(value.toUtf8(), [this](const QByteArray& userInfo) {
      const qsizetype colon = userInfo.indexOf(':');
      if (colon >= 0) learnSecret(QUrl::fromPercentEncoding(userInfo.mid(colon + 1)));
    });
  }
}

void CrashReportScrubber::learnProfile(const QByteArray& ini) {
  for (const QByteArray& line : ini.split('\n')) {
    const qsizetype equals = line.indexOf('=');
    // Skips lines without "=" and lines that start with it, which have no name.
    if (equals <= 0 || !isPasswordName(line.left(equals).trimmed())) continue;
    const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
    learnSecret(value);
    learnForms(value.toUtf8());
    if (const auto plain = decodePassword(value)) learnSecret(*plain);
  }
}

QByteArray CrashReportScrubber::scrubProfile(const QByteArray& ini) const {
  QList<QByteArray> lines = ini.split('\n');
  for (QByteArray& line : lines) {
    const qsizetype equals = line.indexOf('=');
    // Keeps the name and "=" and drops the value whatever its length, including values too short
    // for learnForms to keep.
    if (equals > 0 && isPasswordName(line.left(equals).trimmed())) line = line.left(equals + 1);
  }
  return lines.join('\n');
}

QByteArray removeUrlUserInfo(const QByteArray& bytes) {
  return withoutUserInfo(bytes, [](const QByteArray&) {});
}

QByteArray CrashReportScrubber::scrub(QByteArray bytes) const {
  bytes = removeUrlUserInfo(bytes);
  // Sorting works on a copy because the method is const. With the forms "secret" and "secret99",
  // masking the shorter first would leave "99" readable.
  std::vector<QByteArray> forms = forms_;
  // Longest first: a form that contains another is masked whole.
  std::sort(forms.begin(), forms.end(), [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
  for (const QByteArray& form : forms) bytes.replace(form, mask);
  return bytes;
}
