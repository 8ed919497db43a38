/*
 * Passes both directions straight to the password cipher, which alone decides the stored format.
 */
#include "actions/StoredPassword.h"

#include "app/PasswordCipher.h"

namespace actions {

QString encodeStoredPassword(const QString& clear) { return encodePassword(clear); }

std::optional<QString> decodeStoredPassword(const QString& stored) { return decodePassword(stored); }

}  // namespace actions
