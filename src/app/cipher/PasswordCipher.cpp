/*
 * Turns passwords into their stored text and back, and holds the cipher the whole process shares.
 * encode and decode mirror each other: a clear length field, then the encrypted UTF-16LE text, all
 * in Base64. The free functions fetch the current cipher under a mutex and work outside it, while
 * setPasswordKey swaps in a new object instead of changing the old one.
 */
#include "app/cipher/PasswordCipher.h"

#include "app/cipher/Base64.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exactly the longest password: 4999 code units plus the terminator are 5000, or 10000 bytes,
// already a multiple of 8.
constexpr qsizetype maxCipherBytes = 10000;

std::mutex cipherMutex;
// The first cipher is built on first use, with the default key. Callers must hold cipherMutex
// while they use the reference.
std::shared_ptr<const PasswordCipher>& currentCipher() {
  static std::shared_ptr<const PasswordCipher> cipher = std::make_shared<const PasswordCipher>();
  return cipher;
}

}  // namespace

QByteArray PasswordCipher::defaultKey() { return QByteArrayLiteral("qam5170r"); }

PasswordCipher::PasswordCipher(const QByteArray& key) : cipher_(key) {}

QString PasswordCipher::encode(const QString& password) const {
  QByteArray plain = platform::toUtf16LE(password.left(maxPasswordLength), true);
  // The outer modulo keeps a full block from being added: "abc" with its terminator has 8 bytes
  // and gets none, "abcd" has 10 and gets 6.
  plain.append((8 - plain.size() % 8) % 8, '\0');
  const auto n = static_cast<std::uint32_t>(plain.size());
  QByteArray stored(4, Qt::Uninitialized);
  for (int i = 0; i < 4; ++i) stored[i] = static_cast<char>(n >> (8 * i));
  stored.append(plain);
  // Encryption starts after the 4 length bytes, since decode has to read them first.
  cipher_.encrypt(reinterpret_cast<std::uint8_t*>(stored.data() + 4), n);
  return QString::fromLatin1(base64::encode(stored));
}

std::optional<QString> PasswordCipher::decode(const QString& stored) const {
  QByteArray bytes = base64::decodeWide(stored);
  // The Base64 decoder doesn't fail on odd input, so a value too short for the length field has to
  // be caught here.
  if (bytes.size() < 4) return std::nullopt;
  std::uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<std::uint8_t>(bytes[i]);
  // Checked against what follows before any arithmetic, so a hostile length
  // cannot overflow or read past the decoded bytes.
  if (n == 0 || n % 8 != 0 || n > maxCipherBytes || n > static_cast<std::uint64_t>(bytes.size() - 4)) {
    return std::nullopt;
  }
  auto* data = reinterpret_cast<std::uint8_t*>(bytes.data() + 4);
  cipher_.decrypt(data, n);
  return platform::fromUtf16LE(QByteArrayView(bytes.constData() + 4, n));
}

// The returned copy keeps its cipher alive even if setPasswordKey replaces it in the meantime.
std::shared_ptr<const PasswordCipher> passwordCipher() {
  std::lock_guard lock(cipherMutex);
  return currentCipher();
}

void setPasswordKey(const QByteArray& key) {
  // The key setup runs before the lock is taken, so readers wait only for the pointer to be
  // exchanged.
  auto cipher = std::make_shared<const PasswordCipher>(key.isEmpty() ? PasswordCipher::defaultKey() : key);
  std::lock_guard lock(cipherMutex);
  currentCipher() = std::move(cipher);
}

QString encodePassword(const QString& password) { return passwordCipher()->encode(password); }

std::optional<QString> decodePassword(const QString& stored) { return passwordCipher()->decode(stored); }

QString passwordFromSettings(const QString& storedC2, const QString& plain) {
  // A ciphered value that cannot be decoded falls through to the plain one.
  if (!storedC2.isEmpty()) {
    if (auto password = decodePassword(storedC2)) return *password;
  }
  return plain;
}

std::optional<QByteArray> readPasswordKeyFile(const QString& path, QString* error) {
  const auto refuse = [error](const QString& reason) -> std::optional<QByteArray> {
    if (error) *error = reason;
    return std::nullopt;
  };
  struct stat status {};
  const platform::UniqueFd fd(platform::openRegularFile(path, status));
  if (!fd.valid()) return refuse(platform::openRegularFileErrorText(errno));
  // The descriptor stays ours to close (Qt's closes are out of the thread sanitizer's sight).
  QFile file;
  if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return refuse(file.errorString());
  if (status.st_uid != ::geteuid()) return refuse(QStringLiteral("it belongs to another user"));
  // Any permission bit for group or others counts: 0600 passes, 0640 is refused.
  if ((status.st_mode & 077) != 0) return refuse(QStringLiteral("others may read or write it (chmod 600)"));
  // Reads beyond the limit of 56 so that a longer key is refused and not silently cut, with room
  // for a line end: 56 bytes plus CR LF are 58.
  QByteArray key = file.read(64);
  while (key.endsWith('\n') || key.endsWith('\r')) key.chop(1);
  if (key.isEmpty() || key.size() > 56) return refuse(QStringLiteral("a key has 1 to 56 bytes"));
  return key;
}
