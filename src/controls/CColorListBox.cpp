/*
 * Fills a list widget with coloured rows: addItem() converts the two colour values and stores them
 * under the item's background and text roles, and the delegate reads them back for each row it
 * paints. The delegate draws the whole row itself, so the style's usual selection highlight does
 * not cover the item's colours.
 */
#include "controls/CColorListBox.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace controls {

// Red sits in the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
QColor colorOfRef(int colorRef) { return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }

QColor inverseColor(const QColor& color) { return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue()); }

namespace {
class ColorItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QColor background = index.data(Qt::BackgroundRole).value<QColor>();
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_Selected) {
      painter->setPen(inverseColor(background));
      // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
      // reduced to keep the frame inside the row.
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }
};
}  // namespace

CColorListBox::CColorListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new ColorItemDelegate(this));
}

int CColorListBox::addItem(const QString& name, int background, int textColor) {
  // Passing the list as parent also appends the item and makes the list its owner.
  auto* item = new QListWidgetItem(name, this);
  item->setData(Qt::BackgroundRole, colorOfRef(background));
  item->setData(Qt::ForegroundRole, colorOfRef(textColor));
  return row(item);
}

}  // namespace controls
