// The links of flows: only web addresses are opened, whatever a stored or
// imported flow holds, and a link typed without a scheme gets "http://".
#pragma once

#include <QString>

namespace dialogs {

inline constexpr int maxLinkLength = 499;

// http:// or https:// with a host (letter case does not matter).
bool isWebLink(const QString& link);
// The link as stored from what was typed: empty stays empty; without
// "http://" or "https://" in front, "http://" is put there; at most 499
// characters.
QString storedLink(const QString& typed);

}  // namespace dialogs
