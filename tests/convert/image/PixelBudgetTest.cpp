// The process's memory budget for pictures: a picture larger than the whole
// budget is refused with its size in the reason, one that finds the budget
// held is busy (or waits for it), and the decoders reserve their pixels
// from it before they allocate them.
#include "convert/image/ImageDecoders.h"
#include "convert/image/PixelBudget.h"

#include "app/ProgramPaths.h"
#include "convert/CConvert.h"
#include "convert/image/ImageBytes.h"
#include "platform/IniProfile.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

using image::PixelBudget;
using imagetest::blankOneBitPng;
using namespace std::chrono_literals;

constexpr std::int64_t mebibyte = std::int64_t(1) << 20;

QByteArray budgetImageFixture(const char* name) {
  return testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/") +
                               QLatin1String(name));
}

TEST(PixelBudget, ReservationsShareTheBudgetAndGiveItBack) {
  PixelBudget budget(100);
  PixelBudget::Refusal refusal;
  std::optional<PixelBudget::Reservation> first = budget.reserve(60, QStringLiteral("the first"), 0ms, &refusal);
  ASSERT_TRUE(first);
  EXPECT_EQ(budget.inUse(), 60);
  // Fits the budget, but not beside the first: busy.
  EXPECT_FALSE(budget.reserve(50, QStringLiteral("the second"), 0ms, &refusal));
  EXPECT_TRUE(refusal.busy);
  EXPECT_TRUE(refusal.reason.startsWith(QStringLiteral("the second needs"))) << refusal.reason.toStdString();
  // Larger than the whole budget: refused for good.
  EXPECT_FALSE(budget.reserve(101, QStringLiteral("the third"), 0ms, &refusal));
  EXPECT_FALSE(refusal.busy);
  first.reset();
  EXPECT_EQ(budget.inUse(), 0);
  EXPECT_TRUE(budget.reserve(100, QStringLiteral("the whole"), 0ms, &refusal));
  EXPECT_EQ(budget.inUse(), 0);
}

TEST(PixelBudget, AWaitingReservationTakesTheBudgetWhenAnotherThreadGivesItBack) {
  PixelBudget budget(100);
  std::optional<PixelBudget::Reservation> held = budget.reserve(80, QStringLiteral("held"), 0ms, nullptr);
  ASSERT_TRUE(held);
  std::optional<PixelBudget::Reservation> waited;
  std::thread waiter([&] { waited = budget.reserve(50, QStringLiteral("waiting"), 600s, nullptr); });
  held.reset();
  waiter.join();
  ASSERT_TRUE(waited);
  EXPECT_EQ(budget.inUse(), 50);
}

TEST(PixelBudget, ThePixelsOfADecodedPictureAreReservedUntilItGoes) {
  const QByteArray png = budgetImageFixture("nores.png");
  PixelBudget budget(64 * mebibyte);
  image::DecodeOptions options;
  options.budget = &budget;
  std::optional<image::DecodeResult> result = image::decodeImage(png, options);
  ASSERT_EQ(result->status, image::DecodeResult::decoded) << result->error.toStdString();
  const std::int64_t pixels = std::int64_t(result->image->width) * result->image->height;
  EXPECT_EQ(budget.inUse(), pixels * 4);
  // A second decode on another worker meets the first one's share.
  PixelBudget small(pixels * 4 + pixels * 2);
  options.budget = &small;
  options.budgetWait = 0ms;
  const image::DecodeResult first = image::decodeImage(png, options);
  ASSERT_EQ(first.status, image::DecodeResult::decoded);
  const image::DecodeResult second = image::decodeImage(png, options);
  EXPECT_EQ(second.status, image::DecodeResult::busy);
  EXPECT_TRUE(second.error.contains(QStringLiteral("other pictures hold"))) << second.error.toStdString();
  result.reset();
  EXPECT_EQ(budget.inUse(), 0);
}

TEST(PixelBudget, AOneBitPictureOfAGigabyteIsRefusedBeforeItIsAllocated) {
  // 16384 x 16384 one-bit pixels: 40 KB of file, 1 GiB as 32-bit pixels,
  // within the pixel limit and the data check.
  const QByteArray png = blankOneBitPng(16384, 16384);
  ASSERT_LT(png.size(), 64 * 1024);
  PixelBudget budget(PixelBudget::defaultBytes);
  image::DecodeOptions options;
  options.budget = &budget;
  const image::DecodeResult result = image::decodeImage(png, options);
  EXPECT_EQ(result.status, image::DecodeResult::damaged);
  EXPECT_EQ(result.error, QStringLiteral("the picture of 16384 x 16384 pixels needs 1024 MiB of memory, more than "
                                         "the 768 MiB that pictures may take"));
  EXPECT_EQ(budget.inUse(), 0);
}

TEST(PixelBudget, AOneBitPictureKeptInItsOwnDepthTakesAnEighthOfAByteAPixel) {
  // The same 16384 x 16384 one-bit pixels for a caller that keeps grey
  // pictures: 32 MiB, so two workers fit the default budget with room.
  const QByteArray png = blankOneBitPng(16384, 16384);
  PixelBudget budget(PixelBudget::defaultBytes);
  image::DecodeOptions options;
  options.budget = &budget;
  options.keepGrey = true;
  options.budgetWait = 0ms;
  const image::DecodeResult first = image::decodeImage(png, options);
  ASSERT_EQ(first.status, image::DecodeResult::decoded) << first.error.toStdString();
  ASSERT_TRUE(first.image->isGrey());
  EXPECT_EQ(first.image->grey.bits(), 1);
  EXPECT_EQ(budget.inUse(), 32 * mebibyte);
  const image::DecodeResult second = image::decodeImage(png, options);
  ASSERT_EQ(second.status, image::DecodeResult::decoded) << second.error.toStdString();
  EXPECT_EQ(budget.inUse(), 64 * mebibyte);
  // A budget that holds one of them makes the other wait.
  PixelBudget small(40 * mebibyte);
  options.budget = &small;
  const image::DecodeResult held = image::decodeImage(png, options);
  ASSERT_EQ(held.status, image::DecodeResult::decoded);
  EXPECT_EQ(image::decodeImage(png, options).status, image::DecodeResult::busy);
}

TEST(PixelBudget, TheSettingsFileSetsTheBudgetInMebibytes) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("Vandrel.ini"));
  const auto budgetWith = [&](const QByteArray& text) {
    testsupport::writeFile(ini, text);
    return pixelBudgetFrom(platform::IniProfile(ini))->capacity();
  };
  EXPECT_EQ(budgetWith("[Limits]\nmaximagememorymb=200\n"), 200 * mebibyte);
  EXPECT_EQ(budgetWith("[Limits]\nmaximagememorymb=1\n"), 64 * mebibyte);
  EXPECT_EQ(budgetWith("[Settings]\n"), PixelBudget::defaultBytes);
}

}  // namespace
