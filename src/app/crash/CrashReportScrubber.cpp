/*
 * Learns the secrets of the settings and the profile, then masks them in whatever goes into the
 * crash report. Each secret is stored in the spellings it may take in a log or a memory dump:
 * plain, XML-escaped, percent-encoded, Base64, UTF-16 and ciphered. The learn methods fill forms_;
 * scrubbing() turns a copy of it into a chain of stages, which scrub() runs over bytes in memory
 * and scrubFile() over a file. Learning must therefore come before scrubbing.
 */
#include "app/crash/CrashReportScrubber.h"

#include "app/cipher/Base64.h"
#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/crash/CrashReport.h"
#include "app/cipher/PasswordCipher.h"
#include "app/bytes/SecretMaskStage.h"
#include "app/bytes/UrlUserInfoStage.h"
#include "platform/TextCodec.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The bytes through a stage (or a chain of them), gathered.
template <typename MakeStage>
QByteArray through(QByteArrayView bytes, MakeStage makeStage) {
  QByteArray out;
  out.reserve(bytes.size());
  FunctionSink gather([&out](QByteArrayView piece) {
    out.append(piece);
    return true;
  });
  auto stage = makeStage(gather);
  stage->write(bytes);
  stage->finish();
  return out;
}

// URL user information removed first, then the secrets masked: a password
// that only a URL holds goes with its user information.
class ScrubStage final : public ByteStage {
 public:
  ScrubStage(std::shared_ptr<const SecretPatterns> patterns, ByteStage& next)
      : masks_(std::move(patterns), CrashReportScrubber::mask, next), urls_(masks_) {}
  bool write(QByteArrayView bytes) override { return urls_.write(bytes); }
  bool finish() override { return urls_.finish(); }

 private:
  // Declared before urls_, which passes its output here: members are built in this order and
  // destroyed in reverse, so urls_ does not outlive its target.
  SecretMaskStage masks_;
  UrlUserInfoStage urls_;
};

QByteArray xmlEscaped(QByteArray text) {
  // '&' goes first; otherwise the "&lt;" made from '<' would be escaped again to "&amp;lt;".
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
    // "&#65;" is read as decimal and "&#x41;" as hex, both giving 'A'. A number that does not
    // parse, such as "&#4F;", stays as written.
    const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
    out += ok ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) : m.captured(0);
    last = m.capturedEnd();
  }
  out += text.mid(last);
  // "&amp;" is replaced last, so that "&amp;lt;" becomes the text "&lt;" and not '<'.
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
  // A Base64 character holds 6 bits, so those at either end may share bits with neighbouring bytes
  // and are cut off. For 8 bytes at shift 1, begin is 13 / 6 = 2 and end is 72 / 6 = 12, which
  // leaves 10 characters.
  const qsizetype begin = (8 * shift + 5) / 6;
  const qsizetype end = 8 * (shift + bytes.size()) / 6;
  return end > begin ? text.mid(begin, end - begin) : QByteArray();
}

QByteArray withLowerHex(QByteArray percent) {
  // Only the two digits after each '%' change: "A%3A" becomes "A%3a". A literal '%' is itself
  // encoded as "%25", so each '%' starts an escape.
  for (qsizetype i = percent.indexOf('%'); i >= 0 && i + 2 < percent.size(); i = percent.indexOf('%', i + 3)) {
    percent[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(percent[i + 1])));
    percent[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(percent[i + 2])));
  }
  return percent;
}

}  // namespace

void CrashReportScrubber::learnForms(const QByteArray& form) {
  if (form.size() < minimumSearchedLength) return;
  // Spellings often coincide, as a secret of plain letters is the same escaped or not, so
  // duplicates are dropped.
  if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
}

void CrashReportScrubber::learnSecret(const QString& secret) {
  const QByteArray utf8 = secret.toUtf8();
  // Tested here as well as in learnForms(), because the UTF-16 form of a short ASCII secret has
  // twice the bytes and could pass there.
  if (utf8.size() < minimumSearchedLength) return;
  learnForms(utf8);
  learnForms(xmlEscaped(utf8));
  const QByteArray percent = QUrl::toPercentEncoding(secret);
  learnForms(percent);
  learnForms(withLowerHex(percent));
  const QByteArray wide = platform::toUtf16LE(secret);
  for (const QByteArray& bytes : {utf8, wide}) {
    // Base64 packs three bytes into four characters, so a secret inside a longer text can fall on
    // one of three offsets, each with its own spelling.
    for (int shift = 0; shift < 3; ++shift) {
      const QByteArray piece = stableBase64(bytes, shift);
      // Too short a piece would mask random text.
      if (piece.size() >= minimumSearchedLength + 2) learnForms(piece);
    }
  }
  learnForms(wide);
  QByteArray bigEndian = wide;
  for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
  learnForms(bigEndian);
  learnForms(encodePassword(secret).toLatin1());
}

void CrashReportScrubber::learnSettings(const QByteArray& xml) {
  // A pattern is used instead of an XML parser, so settings cut short by the crash still give up
  // the attributes they hold.
  static const QRegularExpression attribute(QStringLiteral(R"re(([A-Za-z_:][-\w:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
  const QString text = QString::fromUtf8(xml);
  // Collected first and deciphered later, since `passwordkey` may stand after the attributes that
  // need it.
  std::vector<std::pair<QString, QString>> attributes;
  QByteArray key;
  QString keyFile;
  for (auto it = attribute.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString value = xmlUnescaped(m.captured(2).isNull() ? m.captured(3) : m.captured(2));
    if (m.captured(1).compare(QStringLiteral("passwordkey"), Qt::CaseInsensitive) == 0) key = value.toUtf8();
    if (m.captured(1).compare(QStringLiteral("passwordkeyfile"), Qt::CaseInsensitive) == 0) keyFile = value;
    attributes.emplace_back(m.captured(1), value);
  }
  // The key the settings reader takes (the key file's before passwordkey),
  // and the process's own cipher, which that reader may have keyed already.
  if (!keyFile.isEmpty()) {
    QString error;
    // If the key file cannot be read, the key from `passwordkey` stays in use.
    if (const auto fromFile = readPasswordKeyFile(keyFile, &error)) key = *fromFile;
  }
  std::vector<std::shared_ptr<const PasswordCipher>> ciphers{passwordCipher()};
  try {
    ciphers.push_back(std::make_shared<const PasswordCipher>(key.isEmpty() ? PasswordCipher::defaultKey() : key));
  } catch (const std::invalid_argument&) {
    // A key the cipher rejects must not end the recovery; the default cipher takes its place.
    ciphers.push_back(std::make_shared<const PasswordCipher>());
  }
  for (const auto& [name, value] : attributes) {
    if (isPasswordName(name.toUtf8())) {
      // The stored text is learnt as it stands too, so a ciphered password copied into a log is
      // masked as well as its plain form.
      learnSecret(value);
      learnForms(value.toUtf8());
      if (name.endsWith(QStringLiteral("c2"), Qt::CaseInsensitive)) {
        for (const auto& cipher : ciphers) {
          if (const auto plain = cipher->decode(value)) learnSecret(*plain);
        }
      }
    }
    // Run for every attribute, whatever its name, as a URL may carry a password. The output is
    // thrown away; only the callback matters.
    through(value.toUtf8(), [this](ByteStage& next) {
      return std::make_unique<UrlUserInfoStage>(next, [this](QByteArrayView userInfo) {
        // Split at the first colon, since the password may hold more: "bob:pa%3Ass:word" teaches
        // "pa:ss:word".
        const qsizetype colon = userInfo.indexOf(':');
        if (colon >= 0) learnSecret(QUrl::fromPercentEncoding(userInfo.sliced(colon + 1).toByteArray()));
      });
    });
  }
}

void CrashReportScrubber::learnProfile(const QByteArray& ini) {
  for (const QByteArray& line : ini.split('\n')) {
    const qsizetype equals = line.indexOf('=');
    // Skips lines without '=' or with nothing before it. Sections are not looked at, so a password
    // key counts wherever it stands.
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
    // The key and its '=' stay, so the report still shows that a password was set:
    // "dumppasswordc2=abc" becomes "dumppasswordc2=".
    if (equals > 0 && isPasswordName(line.left(equals).trimmed())) line = line.left(equals + 1);
  }
  return lines.join('\n');
}

QByteArray removeUrlUserInfo(const QByteArray& bytes) {
  return through(bytes, [](ByteStage& next) { return std::make_unique<UrlUserInfoStage>(next); });
}

// The returned stage works on a copy of forms_, so secrets learnt later do not reach it. It passes
// its output to `next`, which must outlive it.
std::unique_ptr<ByteStage> CrashReportScrubber::scrubbing(ByteStage& next) const {
  // Longest first: a form that contains another is masked whole. Forms of
  // one length keep the order they were learnt in.
  std::vector<QByteArray> forms = forms_;
  std::stable_sort(forms.begin(), forms.end(),
                   [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
  return std::make_unique<ScrubStage>(std::make_shared<const SecretPatterns>(forms), next);
}

QByteArray CrashReportScrubber::scrub(const QByteArray& bytes) const {
  return through(bytes, [this](ByteStage& next) { return scrubbing(next); });
}

// `target` must already be open for writing. The sink returns false on a short write, and the
// caller has to check complete() before using the file.
PumpOutcome CrashReportScrubber::scrubFile(int source, QFile& target, const PumpControl& control) const {
  // Buffered: the scrubber passes on many small pieces (around every URL).
  FunctionSink sink([&target](QByteArrayView bytes) { return target.write(bytes.data(), bytes.size()) == bytes.size(); });
  const std::unique_ptr<ByteStage> stage = scrubbing(sink);
  PumpOutcome outcome = pumpBytes(source, *stage, control);
  // A write the flush could not finish failed the stage too.
  if (outcome.complete() && !target.flush()) outcome.stageFailed = true;
  return outcome;
}

