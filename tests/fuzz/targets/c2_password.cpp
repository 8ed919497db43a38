// A stored password (the "c2" attributes) as the cipher decodes it.
#include "FuzzSupport.h"

#include "app/cipher/PasswordCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = fuzzsupport::bytes(data, size);
  decodePassword(QString::fromUtf8(input));
  decodePassword(QString::fromLatin1(input));
  return 0;
}
