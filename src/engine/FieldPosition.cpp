/*
 * Turns a marker or a counted position into an index in a text and accepts it only within
 * 0..length.
 */
#include "engine/FieldPosition.h"

bool findFieldPosition(const QString& text, bool forward, int position, const QString& marker, int& out,
                       bool includeMarker) {
  const bool useMarker = position == -1;
  const int length = static_cast<int>(text.size());
  const int markerLength = static_cast<int>(marker.size());
  if (useMarker) {
    out = static_cast<int>(forward ? text.indexOf(marker) : text.lastIndexOf(marker));
    if (out < 0) return false;
    out += markerLength;
    if (includeMarker) out -= markerLength;
  } else {
    // Backward counting starts at the last character: in a text of 10, position 0 gives 9, and
    // position 10 gives -1, which is refused below.
    out = forward ? position : length - 1 - position;
  }
  return out >= 0 && out <= length;
}
