// A drop-down list of pictures: every item is an index into a picture table
// (the diagram's), drawn at the item's top-left corner as a square as high
// as the item (or as wide, when narrower).
#pragma once

#include <QComboBox>
#include <QImage>

#include <vector>

namespace controls {

// Where an item's picture is drawn inside the item's rectangle.
QRect iconSquare(const QRect& item);

class CIconComboBox final : public QComboBox {
 public:
  CIconComboBox(std::vector<QImage> pictures, QWidget* parent);
  // An item showing picture `pictureIndex`.
  void addPicture(int pictureIndex);
  int pictureOf(int item) const { return itemData(item).toInt(); }
  const QImage& picture(int pictureIndex) const;

 private:
  std::vector<QImage> pictures_;
  QImage none_;
};

}  // namespace controls
