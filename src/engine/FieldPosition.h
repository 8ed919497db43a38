// The field locator of the action rules: one position in a text, found by a
// marker text or by a position counted from the start (forward) or from the
// end (backward).
#pragma once

#include <QString>

// `position` -1 means the marker is used. A found marker puts the position
// just after it, or on its first character with `includeMarker`. False when
// the marker is missing or the position falls outside 0..length.
bool findFieldPosition(const QString& text, bool forward, int position, const QString& marker, int& out,
                       bool includeMarker);
