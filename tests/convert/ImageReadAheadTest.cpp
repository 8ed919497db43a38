// The conversion worker's reading ahead of its next queued picture: what it
// read is used in the file's turn only when it is the same file on disk,
// the same record and the same settings, and is the picture the turn
// would read; anything else is read again in the turn. What it holds
// comes from the picture budget, without waiting for it, and goes with a drop.
#include "actions/AConvert.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertJobParts.h"
#include "convert/image/ImageMetaExtract.h"
#include "convert/image/PixelBudget.h"
#include "convert/types/ImageRead.h"
#include "convert/types/ImageReadAhead.h"
#include "model/files/File.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <utime.h>

namespace {

using testsupport::readFile;

QByteArray photo300() {
  return readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/photo300.jpg"));
}

class ImageReadAheadTest : public ConvertJobParts {
 protected:
  ImageReadAheadTest() {
    action_.setConversion(ConvertType::createPdf);
    limits_.pixelBudget = budget_;
    file_.name = QStringLiteral("photo.jpg");
    file_.folder = QStringLiteral("/hot/");
    file_.tempName = folder_.filePath(QStringLiteral("photo.jpg"));
    testsupport::writeFile(file_.tempName, photo300());
    file_.size = quint64(photo300().size());
  }
  // The queue shows the test's file next, as the worker's list would.
  ImageReadAhead::Next queuedFile() const {
    return {&file_, &action_, file_.tempName, imageReadSettingsOf(action_)};
  }

  std::shared_ptr<image::PixelBudget> budget_ = std::make_shared<image::PixelBudget>(std::int64_t(64) << 20);
  ImageReadAhead ahead_{[this] { return std::optional<ImageReadAhead::Next>(queued_()); }};
  std::function<ImageReadAhead::Next()> queued_ = [this] { return queuedFile(); };
};

TEST_F(ImageReadAheadTest, ThePictureReadAheadIsThePictureTheTurnWouldRead) {
  ahead_.startNext(limits_);
  ahead_.finishReading();
  // Held until the turn: the file and the drawing (240 x 192, three bytes a pixel).
  constexpr int drawingBytes = 240 * 192 * 3;
  EXPECT_EQ(budget_->inUse(), photo300().size() + drawingBytes);
  std::optional<ImageReadAhead::Picture> early = ahead_.take(job());
  ASSERT_TRUE(early.has_value());
  const ReadImage drawn = std::move(early->read);
  const auto meta = image::extractGdiplusMeta(early->bytes, nullptr);
  early.reset();
  EXPECT_EQ(budget_->inUse(), drawingBytes);
  ConvertJob turn = job();
  const ReadImage now = readImage(turn);
  EXPECT_EQ(drawn.bitmap.width, 240);
  EXPECT_EQ(drawn.bitmap.height, 192);
  EXPECT_EQ(drawn.bitmap.width, now.bitmap.width);
  EXPECT_EQ(drawn.bitmap.height, now.bitmap.height);
  EXPECT_EQ(drawn.bitmap.xDpi, now.bitmap.xDpi);
  EXPECT_EQ(drawn.bitmap.yDpi, now.bitmap.yDpi);
  EXPECT_TRUE(drawn.bitmap.pixels == now.bitmap.pixels);
  EXPECT_EQ(drawn.jpegAsStored, now.jpegAsStored);
  ASSERT_TRUE(meta && now.meta);
  EXPECT_EQ(meta->serialize(true), now.meta->serialize(true));
}

// What changes between the reading ahead and the file's turn; each makes
// the turn read the file again.
struct ChangeCase {
  const char* name;
  std::function<void(ImageReadAheadTest&, File&, actions::AConvert&)> change;
};

class ReadAheadChange : public ImageReadAheadTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ReadAheadChange, TheTurnReadsTheFileAgain) {
  ahead_.startNext(limits_);
  ahead_.finishReading();
  GetParam().change(*this, file_, action_);
  EXPECT_FALSE(ahead_.take(job()).has_value());
  EXPECT_EQ(budget_->inUse(), 0);
}

void replaceFile(const QString& path) {
  const QString other = path + QStringLiteral(".new");
  testsupport::writeFile(other, photo300());
  ASSERT_TRUE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
}

void rewriteInPlace(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = photo300();
  bytes[bytes.size() / 2] = char(~bytes[bytes.size() / 2]);
  file.write(bytes);
  file.close();
  // A modification time of its own, whatever the clock's grain.
  const struct utimbuf times {1'000'000, 1'000'000};
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReadAheadChange,
    ::testing::Values(
        ChangeCase{"ReplacedByAnotherFile", [](ImageReadAheadTest&, File& file, actions::AConvert&) { replaceFile(file.tempName); }},
        ChangeCase{"RewrittenInPlace", [](ImageReadAheadTest&, File& file, actions::AConvert&) { rewriteInPlace(file.tempName); }},
        ChangeCase{"Removed", [](ImageReadAheadTest&, File& file, actions::AConvert&) { QFile::remove(file.tempName); }},
        ChangeCase{"ResolutionChanged", [](ImageReadAheadTest&, File&, actions::AConvert& action) { action.dpi = 150; }},
        ChangeCase{"DownsamplingTurnedOff",
                   [](ImageReadAheadTest&, File&, actions::AConvert& action) { action.downsampleType = 0; }},
        ChangeCase{"AnotherPathInWork",
                   [](ImageReadAheadTest&, File& file, actions::AConvert&) { file.tempName = QString(file.tempName) + QStringLiteral(".x"); }}),
    [](const ::testing::TestParamInfo<ChangeCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(ImageReadAheadTest, WhatWasReadForAnotherRecordIsNotGivenToThisOne) {
  File other;
  queued_ = [&] { return ImageReadAhead::Next{&other, &action_, file_.tempName, imageReadSettingsOf(action_)}; };
  ahead_.startNext(limits_);
  EXPECT_FALSE(ahead_.take(job()).has_value());
  EXPECT_EQ(budget_->inUse(), 0);
}

TEST_F(ImageReadAheadTest, ADropReleasesTheBudgetAndNothingIsLeftForTheTurn) {
  ahead_.startNext(limits_);
  ahead_.drop();
  EXPECT_EQ(budget_->inUse(), 0);
  EXPECT_FALSE(ahead_.take(job()).has_value());
}

TEST_F(ImageReadAheadTest, ABudgetHeldByOtherPicturesIsNotWaitedFor) {
  auto others = budget_->reserve(budget_->capacity() - 1024, QStringLiteral("others"), std::chrono::milliseconds(0), nullptr);
  ASSERT_TRUE(others.has_value());
  ahead_.startNext(limits_);
  EXPECT_FALSE(ahead_.take(job()).has_value());
  EXPECT_EQ(budget_->inUse(), budget_->capacity() - 1024);
}

// What the turn reads as before: a JPEG that goes in as it is, a clipping
// path to look for, a background to draw on.
TEST_F(ImageReadAheadTest, PicturesThatAreNotDecodedAndDrawnAloneAreLeftToTheTurn) {
  auto& settings = action_.typeSettings<actions::CreatePdfSettings>();
  const std::vector<std::function<void()>> settingsOfTheTurn{
      [&] { action_.downsampleType = 0; },
      [&] { settings.useClippingPath = true; },
      [&] { settings.useBackground = true; },
  };
  for (std::size_t i = 0; i < settingsOfTheTurn.size(); ++i) {
    action_.downsampleType = 1;
    settings = {};
    settingsOfTheTurn[i]();
    ahead_.startNext(limits_);
    EXPECT_FALSE(ahead_.take(job()).has_value()) << i;
    EXPECT_EQ(budget_->inUse(), 0) << i;
  }
}

}  // namespace
