// The monitor's default column widths in the font it is shown in: the
// system's default widths, each widened where the column's heading or the
// texts it is made for (a row's time, the Active view's state names) would
// not fit. Used for the views the profile has no widths of.
#pragma once

#include "gui/shared/MainFrameProfile.h"

class QFontMetrics;

namespace gui {

// What the style puts around a text: in a cell, and in a heading (with its
// sort mark).
struct TextRoom {
  int cell = 0;
  int heading = 0;
  int picture = 0;  // the row's state picture before the first column's text
};

ColumnWidths fittedDefaultColumnWidths(const QFontMetrics& cells, const QFontMetrics& headings, TextRoom room);

}  // namespace gui
