// MD5 digests (RFC 1321) and the keyed digest HMAC-MD5 (RFC 2104) of the
// challenge login, on the program's own MD5. Nothing here fails.
#pragma once

#include "app/cipher/Md5Crc.h"

#include <QByteArrayView>
#include <QString>

struct CMd5Digest {
  Md5Digest bytes{};
  // Two hexadecimal digits per byte, high nibble first; a-f, or A-F when `upperCase`.
  QString format(bool upperCase = false) const;
};

class CMd5Hasher {
 public:
  // Feeds bytes into the running hash.
  void update(QByteArrayView bytes) { running_.update(bytes); }
  // The digest of everything fed since the last one; starts a fresh hash.
  CMd5Digest finish();
  static CMd5Digest hash(QByteArrayView bytes);
  // HMAC-MD5 with the key (a key over 64 bytes is first replaced by its digest).
  static CMd5Digest hmac(QByteArrayView key, QByteArrayView text);

 private:
  Md5Crc running_;
};
