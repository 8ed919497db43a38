// Draws the list control's cells: check-box cells as the list's own box and
// mark, every other cell through the style (colours, image, elided text).
#pragma once

#include <QStyledItemDelegate>

namespace controls {

class XListDelegate : public QStyledItemDelegate {
 public:
  static constexpr int boxOffset = 9;   // pixels from the cell's left edge to the box
  static constexpr int textAfterBox = 4;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The box of a check-box cell: a square of the cell's height less one.
  static QRect checkBoxRect(const QRect& cell, bool hasText);
  static void drawCheckMark(QPainter& painter, const QRect& box);
};

}  // namespace controls
