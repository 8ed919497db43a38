/*
 * Shows pictures from an image list as the rows of a combo box. addPicture() stores the picture's
 * index as the item's user data, and the delegate uses it to fetch the picture again when it
 * paints a row of the opened list.
 */
#include "controls/CIconComboBox.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace controls {

QRect iconSquare(const QRect& item) {
  // A row of 100 by 24 gives a 24-pixel square, one of 30 by 40 a 30-pixel square.
  const int side = std::min(item.width(), item.height());
  return QRect(item.topLeft(), QSize(side, side));
}

namespace {
class IconItemDelegate final : public QStyledItemDelegate {
 public:
  // The combo is the delegate's parent and deletes it; a parent has to be non-const, hence the
  // cast.
  IconItemDelegate(const CIconComboBox& combo) : QStyledItemDelegate(const_cast<CIconComboBox*>(&combo)), combo_(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
    painter->drawImage(iconSquare(option.rect), combo_.picture(index.data(Qt::UserRole).toInt()));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    // The items have no text, so 24 pixels is the least that keeps the pictures visible.
    return QSize(std::max(text.width(), 24), std::max(text.height(), 24));
  }

 private:
  const CIconComboBox& combo_;
};
}  // namespace

CIconComboBox::CIconComboBox(CPngImageList pictures, QWidget* parent)
    : QComboBox(parent), pictures_(std::move(pictures)) {
  setItemDelegate(new IconItemDelegate(*this));
}

void CIconComboBox::addPicture(int pictureIndex) {
  // The third argument lands under Qt::UserRole, where paint() and pictureOf() look for it.
  addItem(QIcon(QPixmap::fromImage(picture(pictureIndex))), QString(), pictureIndex);
  setItemData(count() - 1, QString::number(pictureIndex), Qt::ToolTipRole);
}

}  // namespace controls
