#include "actions/StoredPassword.h"

namespace actions {

// The program's cipher is not part of the build yet.
std::optional<QString> encodeStoredPassword(const QString&) { return std::nullopt; }

std::optional<QString> decodeStoredPassword(const QString&) { return std::nullopt; }

}  // namespace actions
