/*
 * Computes MD5 digests, HMAC-MD5 and their hexadecimal text. hash() and hmac() feed local hashers
 * through update() and finish(), so separate calls share no state. A hasher can be used again
 * after finish(), which resets it.
 */
#include "mail/Md5Digest.h"

#include <openssl/crypto.h>

#include <array>

QString CMd5Digest::format(bool upperCase) const {
  static const char lower[] = "0123456789abcdef";
  static const char upper[] = "0123456789ABCDEF";
  const char* digits = upperCase ? upper : lower;
  QString text;
  text.reserve(32);
  for (const std::uint8_t byte : bytes) {
    text += QLatin1Char(digits[byte >> 4]);
    text += QLatin1Char(digits[byte & 0x0F]);
  }
  return text;
}

CMd5Digest CMd5Hasher::finish() {
  CMd5Digest digest{running_.final()};
  running_.reset();
  return digest;
}

CMd5Digest CMd5Hasher::hash(QByteArrayView bytes) {
  CMd5Hasher hasher;
  hasher.update(bytes);
  return hasher.finish();
}

CMd5Digest CMd5Hasher::hmac(QByteArrayView key, QByteArrayView text) {
  constexpr std::size_t block = 64;
  std::array<std::uint8_t, block> padded{};
  // A key of 70 bytes becomes its 16-byte digest followed by 48 zeros; a key of 10 bytes is
  // followed by 54 zeros, as `padded` starts zeroed.
  if (static_cast<std::size_t>(key.size()) > block) {
    const CMd5Digest shortened = hash(key);
    std::copy(shortened.bytes.begin(), shortened.bytes.end(), padded.begin());
  } else {
    std::copy(key.begin(), key.end(), padded.begin());
  }
  std::array<std::uint8_t, block> pad{};
  CMd5Hasher inner;
  for (std::size_t i = 0; i < block; ++i) pad[i] = padded[i] ^ 0x36;
  inner.update(QByteArrayView(pad.data(), block));
  inner.update(text);
  const CMd5Digest innerDigest = inner.finish();
  CMd5Hasher outer;
  for (std::size_t i = 0; i < block; ++i) pad[i] = padded[i] ^ 0x5C;
  outer.update(QByteArrayView(pad.data(), block));
  outer.update(QByteArrayView(innerDigest.bytes.data(), innerDigest.bytes.size()));
  // The pads are the password in another form.
  OPENSSL_cleanse(padded.data(), block);
  // Both hashers have taken in their pads by now, so wiping before the last finish() does not
  // change the result. An ordinary fill could be dropped by the compiler as a dead store.
  OPENSSL_cleanse(pad.data(), block);
  return outer.finish();
}
