/*
 * Paints one cell in one of two ways, chosen by whether the model gives a check state. Without one
 * the style draws the whole item; with one the cell is filled, framed, ticked and lettered by
 * hand. The box position comes from checkBoxRect, and the text is laid out from the box's right
 * edge.
 */
#include "controls/XListDelegate.h"

#include <QApplication>
#include <QPainter>

namespace controls {
namespace {

const QColor boxFrameColour(51, 102, 153);
const QColor checkMarkColour(51, 153, 51);

}  // namespace

QRect XListDelegate::checkBoxRect(const QRect& cell, bool hasText) {
  const int side = std::max(1, cell.height() - 1);
  // A cell 17 high gets a box of side 16, placed 9 pixels in when text follows and centred across
  // the cell otherwise.
  const int left = hasText ? cell.left() + boxOffset : cell.left() + (cell.width() - side) / 2;
  return {left, cell.top() + (cell.height() - side) / 2, side, side};
}

void XListDelegate::drawCheckMark(QPainter& painter, const QRect& box) {
  // Seven strokes of three pixels, leftwards: four stepping down, three up.
  painter.setPen(checkMarkColour);
  // The offsets are fixed pixels, not scaled to the box: x runs from 9 down to 3 while y goes 3,
  // 4, 5, 6, 5, 4, 3.
  int x = box.left() + 9;
  int y = box.top() + 3;
  for (int stroke = 0; stroke < 7; ++stroke) {
    painter.drawLine(x, y, x, y + 2);
    --x;
    y += stroke < 3 ? 1 : -1;
  }
}

void XListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QVariant check = index.data(Qt::CheckStateRole);
  if (!check.isValid()) {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
    return;
  }
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& palette = option.palette;
  const QVariant background = index.data(Qt::BackgroundRole);
  const QVariant foreground = index.data(Qt::ForegroundRole);
  const QColor fill = selected ? palette.color(QPalette::Highlight)
                               : background.isValid() ? background.value<QColor>() : palette.color(QPalette::Base);
  const QColor ink = selected ? palette.color(QPalette::HighlightedText)
                              : foreground.isValid() ? foreground.value<QColor>() : palette.color(QPalette::Text);
  painter->save();
  painter->fillRect(option.rect, fill);
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect box = checkBoxRect(option.rect, !text.isEmpty());
  painter->fillRect(box, palette.color(QPalette::Base));
  painter->setPen(boxFrameColour);
  // A one-pixel pen draws drawRect one pixel past the width and height, so the rectangle is shrunk
  // to keep the frame inside the box.
  painter->drawRect(box.adjusted(0, 0, -1, -1));
  // The model hands out its own 0 or 1, so the test is for 1 and not for Qt::Checked, which is 2.
  if (check.toInt() == 1) drawCheckMark(*painter, box);
  if (!text.isEmpty()) {
    // The width makes the text end on the cell's last pixel: with a box ending at 24 in a cell
    // ending at 99, text starts at 29 and is 71 wide.
    const QRect textRect(box.right() + 1 + textAfterBox, option.rect.top(), option.rect.right() - box.right() - textAfterBox,
                         option.rect.height());
    painter->setPen(ink);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
  }
  painter->restore();
}

}  // namespace controls
