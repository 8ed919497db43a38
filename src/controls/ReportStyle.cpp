/*
 * Sets the selection, scrolling and row options of a table view in one call.
 */
#include "controls/ReportStyle.h"

#include <QHeaderView>
#include <QTableView>

namespace controls {

void applyReportStyle(QTableView& view) {
  view.verticalHeader()->hide();
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Taken from the font the view has now: a font height of 16 gives rows of 20, and a font set
  // later does not change them.
  view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
  view.setShowGrid(false);
  view.setWordWrap(false);
  view.setTextElideMode(Qt::ElideRight);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

}  // namespace controls
