// The look of a report list on a table view: whole rows selected (several
// with Shift and Ctrl), no grid, no row numbers, one line per row of a fixed
// height, nothing edited by the view itself.
#pragma once

class QTableView;

namespace controls {

void applyReportStyle(QTableView& view);

}  // namespace controls
