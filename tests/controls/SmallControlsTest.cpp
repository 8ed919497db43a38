// The small shared controls: the colour list's items and frame colour, the
// picture list's blending onto white, the icon combo's square, and the combo
// boxes' disabled items and completion.
#include "controls/CColorListBox.h"
#include "controls/CIconComboBox.h"
#include "controls/CPngImageList.h"
#include "controls/ComboItems.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ColorListBox, ItemsTakeTheirColoursAndASelectedOneAnInverseFrame) {
  controls::CColorListBox list(nullptr);
  // Dark blue ground (0x00BBGGRR), white text.
  EXPECT_EQ(list.addItem(QStringLiteral("Proof ready"), 0x800000, 0xFFFFFF), 0);
  EXPECT_EQ(list.item(0)->data(Qt::BackgroundRole).value<QColor>(), QColor(0, 0, 128));
  EXPECT_EQ(list.item(0)->data(Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 255));
  EXPECT_EQ(controls::inverseColor(QColor(0, 0, 128)), QColor(255, 255, 127)) << "a light frame on a dark ground";

  list.resize(200, 60);
  list.setCurrentRow(0);
  const QImage drawn = list.grab().toImage();
  const QRect item = list.visualItemRect(list.item(0)).translated(list.viewport()->pos());
  EXPECT_EQ(drawn.pixelColor(item.topLeft()), QColor(255, 255, 127)) << "frame";
  EXPECT_EQ(drawn.pixelColor(item.center() + QPoint(item.width() / 2 - 3, 0)), QColor(0, 0, 128)) << "ground";
}

TEST(PngImageList, SoftEdgesBlendTowardsWhite) {
  QImage soft(16, 16, QImage::Format_ARGB32);
  soft.fill(QColor(255, 0, 0, 128));
  controls::CPngImageList list(16, 16);
  EXPECT_EQ(list.addImage(soft), 0);
  const QColor blended = list.image(0).pixelColor(8, 8);
  EXPECT_EQ(blended.red(), 255);
  EXPECT_NEAR(blended.green(), 127, 2);
  EXPECT_NEAR(blended.blue(), 127, 2);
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
  EXPECT_EQ(controls::iconSquare(QRect(0, 0, 12, 20)), QRect(0, 0, 12, 12));
  QImage red(24, 24, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage blue(24, 24, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  controls::CPngImageList pictures(24, 24);
  pictures.addImage(blue);
  pictures.addImage(red);
  controls::CIconComboBox combo(pictures, nullptr);
  combo.addPicture(1);
  combo.addPicture(7);
  EXPECT_EQ(combo.pictureOf(0), 1);
  EXPECT_EQ(combo.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("1"));
  EXPECT_EQ(combo.picture(1).pixelColor(0, 0), QColor(Qt::red));
  EXPECT_TRUE(combo.picture(7).isNull()) << "outside the table: no picture";
}

TEST(ComboItems, UpAndDownPassOverDisabledItems) {
  QComboBox combo;
  combo.addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
  controls::setComboItemEnabled(combo, 1, false);
  EXPECT_FALSE(controls::comboItemEnabled(combo, 1));
  EXPECT_TRUE(controls::comboItemEnabled(combo, 2));
  combo.show();
  combo.setCurrentIndex(0);
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(combo.currentIndex(), 2);
  QTest::keyClick(&combo, Qt::Key_Up);
  EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(ComboItems, TypedTextIsCompletedFromTheItems) {
  QComboBox combo;
  combo.addItems({QStringLiteral("Backwards"), QStringLiteral("Forward")});
  controls::completeFromItems(combo);
  combo.show();
  // The completer listens to a line edit that has the focus.
  QApplication::setActiveWindow(&combo);
  combo.lineEdit()->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&combo));
  combo.lineEdit()->clear();
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("Fo"));
  EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("Forward"));
  EXPECT_EQ(combo.lineEdit()->selectedText(), QStringLiteral("rward")) << "the added part is selected";
  combo.lineEdit()->clear();
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("fo"));
  EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("fo")) << "case counts";
}

}  // namespace
