/*
 * Measures texts and headings with the given font metrics and widens the profile's default widths
 * to hold them, never narrowing one. The two helpers find the widest time and the widest state
 * name, and fittedDefaultColumnWidths then walks the views' columns and keeps the largest of the
 * candidates.
 */
#include "gui/monitor/MonitorColumnWidths.h"

#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorTexts.h"

#include <QFontMetrics>

#include <algorithm>

namespace gui {
namespace {

constexpr int timeColumn = 0;
constexpr int stateColumn = 2;

// The widest time a row shows (the Waiting view's times are shorter).
int widestTime(const QFontMetrics& cells) {
  return cells.horizontalAdvance(monitorTimeText(SystemTime{2026, 12, 0, 28, 23, 58, 58, 0}));
}

int widestStateName(const QFontMetrics& cells) {
  int widest = cells.horizontalAdvance(*failStateName());
  // monitorStateName gives null past the last state, which ends the loop, so the names must run
  // from state 0 without a gap.
  for (int state = 0; const QString* name = monitorStateName(state); ++state) {
    widest = std::max(widest, cells.horizontalAdvance(*name));
  }
  return widest;
}

}  // namespace

ColumnWidths fittedDefaultColumnWidths(const QFontMetrics& cells, const QFontMetrics& headings, TextRoom room) {
  ColumnWidths widths = MainFrameProfile::defaultColumnWidths();
  const int time = widestTime(cells) + room.cell + room.picture;
  const int state = widestStateName(cells) + room.cell;
  for (int view = 0; view < monitorViewCount; ++view) {
    const std::vector<QString> names = MonitorList::columnHeadings(view);
    std::vector<int>& shown = widths[std::size_t(view)];
    for (std::size_t column = 0; column < shown.size() && column < names.size(); ++column) {
      int needed = headings.horizontalAdvance(names[column]) + room.heading;
      if (column == timeColumn) needed = std::max(needed, time);
      if (view == viewActive && column == stateColumn) needed = std::max(needed, state);
      // A default of 60 with 75 needed becomes 75; a default of 120 stays.
      shown[column] = std::max(shown[column], needed);
    }
  }
  return widths;
}

}  // namespace gui
