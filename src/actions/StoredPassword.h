// The stored form of passwords in the settings file (attributes ending in
// "c2"). The actions reach the program's password cipher only through this
// pair.
#pragma once

#include <QString>

#include <optional>

namespace actions {

// The "c2" text of a clear password.
QString encodeStoredPassword(const QString& clear);
// The clear password of a "c2" text; nothing when it is not a stored password.
std::optional<QString> decodeStoredPassword(const QString& stored);

}  // namespace actions
