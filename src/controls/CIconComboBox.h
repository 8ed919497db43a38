// A drop-down list of pictures: every item is an index into a picture list
// (the diagram's table), drawn at the item's top-left corner as a square as
// high as the item (or as wide, when narrower).
#pragma once

#include "controls/CPngImageList.h"

#include <QComboBox>
#include <QImage>

namespace controls {

// Where an item's picture is drawn inside the item's rectangle.
QRect iconSquare(const QRect& item);

class CIconComboBox final : public QComboBox {
 public:
  CIconComboBox(CPngImageList pictures, QWidget* parent);
  // An item showing picture `pictureIndex` (its number is the item's tip).
  void addPicture(int pictureIndex);
  int pictureOf(int item) const { return itemData(item).toInt(); }
  // A null picture outside the list.
  QImage picture(int pictureIndex) const { return pictures_.image(pictureIndex); }

 private:
  CPngImageList pictures_;
};

}  // namespace controls
