// The splash screen: its shape from the key colour, and its time-out.
#include "controls/CSplashScreenEx.h"
#include "controls/SplashRegion.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

using controls::opaqueRuns;

namespace {

const QRgb magenta = qRgb(255, 0, 255);

QImage keyed(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // A new QImage has undefined contents, so every pixel is set to the key before a test paints the
  // ones that should stay.
  image.fill(magenta);
  return image;
}

TEST(SplashRegion, APictureAllInTheKeyColourHasNoRegion) { EXPECT_TRUE(opaqueRuns(keyed(8, 4), magenta).empty()); }

TEST(SplashRegion, RunsAreOnePixelHighAndScannedFromTheBottomRow) {
  QImage image = keyed(6, 3);
  // No key pixel follows this one, so the run has to be closed by the end of the row.
  image.setPixel(5, 0, qRgb(0, 0, 0));  // the last pixel of the top row alone
  for (int x = 1; x < 4; ++x) image.setPixel(x, 2, qRgb(10, 20, 30));
  const std::vector<QRect> runs = opaqueRuns(image, magenta);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], QRect(1, 2, 3, 1)) << "the bottom row first";
  EXPECT_EQ(runs[1], QRect(5, 0, 1, 1)) << "a run at the row's end";
}

TEST(SplashScreen, AKeyColourOfMinusOneLeavesTheWindowRectangular) {
  // There is no parent to delete the window, so the test does it at the end.
  const QPointer<controls::CSplashScreenEx> splash = new controls::CSplashScreenEx;
  splash->Create(nullptr, QString(), 0, controls::CSplashScreenEx::centreOnScreen);
  QImage picture = keyed(20, 10);
  picture.setPixel(0, 0, qRgb(1, 1, 1));
  splash->SetBitmap(picture, -1, 0, 255);
  EXPECT_TRUE(splash->mask().isEmpty());
  // 255, 0, 255 are the key's red, green and blue. Only the pixel at (0, 0) differs from it, so
  // the mask shrinks to that pixel.
  splash->SetBitmap(picture, 255, 0, 255);
  EXPECT_EQ(splash->mask(), QRegion(0, 0, 1, 1));
  delete splash.data();
}

TEST(SplashScreen, HidesAndDeletesItselfAfterItsTimeOut) {
  const QPointer<controls::CSplashScreenEx> splash = new controls::CSplashScreenEx;
  // Here the time-out is 50, where the test above passes 0.
  splash->Create(nullptr, QString(), 50, 0x0F);
  splash->SetBitmap(keyed(30, 30), 255, 0, 255);
  splash->Show();
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(testsupport::eventually([&] {
    QApplication::processEvents();
    // processEvents alone does not deliver deferred deletions outside a running event loop, so
    // they are sent explicitly. The QPointer turns null once the window is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return splash.isNull();
  }));
}

}  // namespace
