// The SWF renderer's stand-in: a movie of filled shapes is read, drawn and
// recorded into an AVI file whose frames read back as DIBs.
#include "standins/StandinFaults.h"
#include "standins/SwfAviFile.h"
#include "standins/SwfMovie.h"
#include "standins/SwfRaster.h"
#include "standins/SwfToVideo.h"

#include "support/SwfFixture.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace platform::standin;
using testsupport::makeSwf;

// The colour (0xRRGGBB) of pixel (x, y) of a DIB's pixels, y from the top.
std::uint32_t pixelOf(const QByteArray& pixels, int width, int height, int x, int y) {
  // DIB rows run from the bottom up and are padded to four bytes. For pixel (15, 10) of a 40 by 30
  // picture that is row 19 of 120 bytes plus 45, so offset 2325.
  const auto* p = reinterpret_cast<const std::uint8_t*>(pixels.constData()) +
                  std::size_t(height - 1 - y) * dibStride(width) + std::size_t(x) * 3;
  // A pixel is stored as blue, green, red; the shifts turn that into 0xRRGGBB.
  return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

TEST(SwfMovie, ShapesAreDrawnWhereTheyArePlaced) {
  // The same movie must read and draw alike whether its body is compressed or not.
  for (const bool compressed : {false, true}) {
    testsupport::SwfFixtureOptions options;
    options.compressed = compressed;
    // Each inner list is one frame, and a shape is left, top, right, bottom and colour: the first
    // covers x 10 to 19 and y 5 to 14, the second the whole stage.
    const SwfMovie movie =
        readSwfMovie(makeSwf({{{10, 5, 20, 15, 0xFF0000}}, {{0, 0, 40, 30, 0x00FF00}}}, options));
    EXPECT_EQ(movie.width, 40);
    EXPECT_EQ(movie.height, 30);
    EXPECT_EQ(movie.frameCount, 2);
    EXPECT_DOUBLE_EQ(movie.frameRate, 12);
    ASSERT_EQ(movie.frames.size(), 2u);
    const QByteArray first = renderSwfFrame(movie, movie.frames[0]);
    EXPECT_EQ(pixelOf(first, 40, 30, 15, 10), 0xFF0000u) << compressed;
    EXPECT_EQ(pixelOf(first, 40, 30, 10, 5), 0xFF0000u);
    EXPECT_EQ(pixelOf(first, 40, 30, 20, 10), 0x0000FFu);  // the right edge is outside
    // Blue is the background, seen wherever no shape lies.
    EXPECT_EQ(pixelOf(first, 40, 30, 2, 2), 0x0000FFu);
    const QByteArray second = renderSwfFrame(movie, movie.frames[1]);
    // The same point was red in the first frame; the second frame's shape fills the stage.
    EXPECT_EQ(pixelOf(second, 40, 30, 15, 10), 0x00FF00u);
  }
}

TEST(SwfMovie, BrokenMoviesAreRefusedWithAReason) {
  const QByteArray good = makeSwf({{{10, 5, 20, 15, 0xFF0000}}});
  // In order: nothing at all, another format's signature, a header that stops after the signature,
  // a movie cut in half, and a compressed header that claims 0x7FFFFFFF bytes with only a few
  // behind it.
  const std::vector<QByteArray> broken{
      "", "GIF89a...", "FWS", good.left(good.size() / 2), "CWS\x08\xFF\xFF\xFF\x7F" + good.mid(8, 30),
      // A stage larger than Flash allows.
      makeSwf({}, {5000, 10, 12, 0, false})};
  for (const QByteArray& bytes : broken) {
    // The first 20 bytes in hex tell which input was not refused.
    EXPECT_THROW(readSwfMovie(bytes), SwfError) << bytes.toHex().left(40).toStdString();
  }
}

TEST(SwfToVideo, ASingleFrameIsRecordedForTheDelayAndReadsBack) {
  QTemporaryDir dir;
  const QString swf = dir.filePath(QStringLiteral("m.swf"));
  const QString avi = dir.filePath(QStringLiteral("m.avi"));
  testsupport::writeFile(swf, makeSwf({{{10, 5, 20, 15, 0xFF0000}}}));
  auto component = SwfToVideo::create();
  ASSERT_TRUE(component);
  // The paths come first because the movie's size, read next, depends on the input file.
  component->setInputOutput(swf, avi);
  component->setVideoWidth(component->movieWidth());
  component->setVideoHeight(component->movieHeight());
  EXPECT_EQ(component->frameCount(), 1);
  component->setCaptureDelay(1100);
  component->setPlaySpeed(1.0f);
  EXPECT_TRUE(component->record([](std::uint32_t) { return false; }));
  // Starts at a value other than 0, so the check for 0 below proves that open set it.
  unsigned long error = 1;
  const auto file = AviFile::open(avi, error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(error, 0u);
  const AviStream* stream = file->videoStream(0);
  ASSERT_TRUE(stream);
  EXPECT_EQ(file->videoStream(1), nullptr);
  EXPECT_EQ(stream->start(), 0);
  // 1.1 times 12 is 13.2, and the started frame counts as a whole one, hence 14.
  EXPECT_EQ(stream->length(), 14);  // 1.1 s at 12 frames a second
  const auto frames = stream->openFrames();
  ASSERT_TRUE(frames);
  // Frames count from 0, so 13 is the last; 14 and -1 below lie just outside and give nothing.
  const auto dib = frames->frame(13);
  ASSERT_TRUE(dib);
  // The width field of a BITMAPINFOHEADER follows its four-byte size field.
  EXPECT_EQ(qFromLittleEndian<std::int32_t>(dib->constData() + 4), 40);
  // The header takes 40 bytes and a 24-bit picture has no colour table, so the pixels start right
  // after it.
  EXPECT_EQ(pixelOf(dib->mid(40), 40, 30, 15, 10), 0xFF0000u);
  EXPECT_FALSE(frames->frame(14));
  EXPECT_FALSE(frames->frame(-1));
}

TEST(SwfToVideo, AMovieThatCannotBeReadRecordsNothingAndSaysWhy) {
  QTemporaryDir dir;
  const QString swf = dir.filePath(QStringLiteral("m.swf"));
  // The hex escape ends at "g", which is no hex digit, so the signature is followed by a version
  // byte of 8 and then by text.
  testsupport::writeFile(swf, "FWS\x08garbage");
  auto component = SwfToVideo::create();
  component->setInputOutput(swf, dir.filePath(QStringLiteral("m.avi")));
  EXPECT_EQ(component->movieWidth(), 0);
  // Recording returns true even here, so a caller learns of the failure from the absent file and
  // from lastError.
  EXPECT_TRUE(component->record([](std::uint32_t) { return false; }));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("m.avi"))));
  EXPECT_FALSE(component->lastError().isEmpty());
  // Starts at the value a successful open gives, so the code checked below must have been set by
  // the failure.
  unsigned long error = 0;
  EXPECT_FALSE(AviFile::open(dir.filePath(QStringLiteral("m.avi")), error));
  EXPECT_EQ(error, aviErrorFileOpen);
}

}  // namespace
