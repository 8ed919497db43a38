/*
 * A horizontal header with clickable sections that shortens long headings at the right and takes a
 * double click as a press.
 */
#include "controls/CXHeaderCtrl.h"

#include <QMouseEvent>

namespace controls {

CXHeaderCtrl::CXHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setStretchLastSection(false);
  setTextElideMode(Qt::ElideRight);
}

void CXHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

}  // namespace controls
