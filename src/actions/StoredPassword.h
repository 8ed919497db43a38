// The stored form of passwords in the settings file (attributes ending in
// "c2"). The actions reach the program's password cipher only through this
// pair, so that switching the cipher is one change here.
#pragma once

#include <QString>

#include <optional>

namespace actions {

// The "c2" text of a clear password; nothing while no cipher is linked in,
// in which case the caller keeps what it read.
std::optional<QString> encodeStoredPassword(const QString& clear);
// The clear password of a "c2" text; nothing when it cannot be decoded.
std::optional<QString> decodeStoredPassword(const QString& stored);

}  // namespace actions
