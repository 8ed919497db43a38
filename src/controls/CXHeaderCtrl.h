// The list control's header: the columns' headings, drawn by the desktop's
// style. A double click counts as a single press, so that double-clicking a
// divider does not fit the column to its contents. GUI thread only.
#pragma once

#include <QHeaderView>

namespace controls {

class CXHeaderCtrl : public QHeaderView {
 public:
  explicit CXHeaderCtrl(QWidget* parent);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace controls
