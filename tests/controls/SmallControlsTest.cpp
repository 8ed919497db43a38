// The small shared controls: the colour list's items and frame colour, the
// picture list's blending onto white and the icon combo's square.
#include "controls/CColorListBox.h"
#include "controls/CIconComboBox.h"
#include "controls/CPngImageList.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ColorListBox, ItemsTakeTheirColoursAndASelectedOneAnInverseFrame) {
  controls::CColorListBox list(nullptr);
  // Dark blue ground (0x00BBGGRR), white text.
  EXPECT_EQ(list.addItem(QStringLiteral("Proof ready"), 0x800000, 0xFFFFFF), 0);
  // The highest of the three bytes is blue: 0x80 is 128, while red and green are 0.
  EXPECT_EQ(list.item(0)->data(Qt::BackgroundRole).value<QColor>(), QColor(0, 0, 128));
  EXPECT_EQ(list.item(0)->data(Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 255));
  // Each channel is taken from 255, so 0, 0, 128 becomes 255, 255, 127.
  EXPECT_EQ(controls::inverseColor(QColor(0, 0, 128)), QColor(255, 255, 127)) << "a light frame on a dark ground";

  list.resize(200, 60);
  list.setCurrentRow(0);
  const QImage drawn = list.grab().toImage();
  // visualItemRect counts from the viewport, the grabbed picture from the widget's corner; without
  // the shift the frame pixel would be missed.
  const QRect item = list.visualItemRect(list.item(0)).translated(list.viewport()->pos());
  EXPECT_EQ(drawn.pixelColor(item.topLeft()), QColor(255, 255, 127)) << "frame";
  // Three pixels in from the right edge, at half height, lies inside the frame and clear of the
  // text.
  EXPECT_EQ(drawn.pixelColor(item.center() + QPoint(item.width() / 2 - 3, 0)), QColor(0, 0, 128)) << "ground";
}

TEST(PngImageList, SoftEdgesBlendTowardsWhite) {
  QImage soft(16, 16, QImage::Format_ARGB32);
  soft.fill(QColor(255, 0, 0, 128));
  controls::CPngImageList list(16, 16);
  EXPECT_EQ(list.addImage(soft), 0);
  const QColor blended = list.image(0).pixelColor(8, 8);
  EXPECT_EQ(blended.red(), 255);
  // Alpha 128 leaves about half of the white: 255 - 128 = 127 in green and blue, while red is 255
  // in both colours. The tolerance covers rounding.
  EXPECT_NEAR(blended.green(), 127, 2);
  EXPECT_NEAR(blended.blue(), 127, 2);
  // A refused picture takes no index, which is why the good file below still gets 1.
  EXPECT_EQ(list.addImage(QImage()), -1);
  EXPECT_EQ(list.addFile(QStringLiteral("/nonexistent/icon.png")), -1);

  QTemporaryDir folder;
  QImage big(48, 48, QImage::Format_ARGB32);
  big.fill(Qt::blue);
  ASSERT_TRUE(big.save(folder.filePath(QStringLiteral("icon.png"))));
  EXPECT_EQ(list.addFile(folder.filePath(QStringLiteral("icon.png"))), 1);
  EXPECT_EQ(list.image(1).size(), QSize(16, 16)) << "scaled to the list's size";
}

TEST(IconComboBox, ItemsShowTheirPictureAsASquareAsHighAsTheItem) {
  EXPECT_EQ(controls::iconSquare(QRect(4, 40, 120, 20)), QRect(4, 40, 20, 20));
  // The side is the smaller of width and height, and the square stays at the rectangle's top left.
  EXPECT_EQ(controls::iconSquare(QRect(0, 0, 12, 20)), QRect(0, 0, 12, 12));
  QImage red(24, 24, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage blue(24, 24, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  controls::CPngImageList pictures(24, 24);
  pictures.addImage(blue);
  pictures.addImage(red);
  // The combo stores indexes into the list, which is declared first and so outlives it.
  controls::CIconComboBox combo(pictures, nullptr);
  combo.addPicture(1);
  // Only 0 and 1 exist, yet 7 can be added; asking for its picture gives a null image.
  combo.addPicture(7);
  EXPECT_EQ(combo.pictureOf(0), 1);
  EXPECT_EQ(combo.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("1"));
  EXPECT_EQ(combo.picture(1).pixelColor(0, 0), QColor(Qt::red));
  EXPECT_TRUE(combo.picture(7).isNull()) << "outside the table: no picture";
}

}  // namespace
