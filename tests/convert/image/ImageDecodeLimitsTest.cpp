// Hostile pictures: a few bytes that declare a huge picture are refused
// before anything of that size is allocated, with a reason that says so;
// the pixel limit is a setting.
#include "convert/image/ImageDecoders.h"

#include "app/ProgramPaths.h"
#include "convert/CConvert.h"
#include "platform/IniProfile.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks where the decoder draws the line between refusing a picture and reading it. Three
// outcomes are kept apart: decoded, damaged for a picture refused by its size or its data, and
// notDecodable for one that another reader may still handle. The limit tests use stored files and
// a settings file written on the spot; the last two make their pictures with ImageMagick's convert
// and are skipped where it is not installed.
QByteArray corpusFile(const char* name) {
  return testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/fuzz/corpus/image_decode/") +
                               QLatin1String(name));
}

TEST(ImageDecodeLimits, AFewBytesDeclaringAHugePictureAreRefusedBeforeAllocating) {
  // Each declares hundreds of megabytes of pixels in under 300 bytes.
  for (const char* name : {"huge-declared.png", "huge-declared.tif", "huge-declared.jpg", "huge-frame.gif"}) {
    const QByteArray bytes = corpusFile(name);
    ASSERT_LT(bytes.size(), 300) << name;
    const image::DecodeResult result = image::decodeImage(bytes);
    EXPECT_EQ(result.status, image::DecodeResult::damaged) << name;
    // The reason is checked as well as the status, since a file this short could also be called
    // damaged for some other fault.
    EXPECT_TRUE(result.error.contains(QStringLiteral("too few for the"))) << name << ": " << result.error.toStdString();
  }
}

TEST(ImageDecodeLimits, ThePixelLimitIsTheCallersAndRealPicturesPassIt) {
  const QByteArray png = testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/nores.png"));
  // The same bytes decode under the default limit, so the refusal below comes from maxPixels
  // alone.
  EXPECT_EQ(image::decodeImage(png).status, image::DecodeResult::decoded);
  image::DecodeOptions small;
  small.maxPixels = 100;
  const image::DecodeResult refused = image::decodeImage(png, small);
  EXPECT_EQ(refused.status, image::DecodeResult::damaged);
  EXPECT_TRUE(refused.error.endsWith(QStringLiteral("is larger than the limit of 100 pixels"))) << refused.error.toStdString();
}

TEST(ImageDecodeLimits, TheSettingsFileSetsThePixelLimitInMegapixels) {
  QTemporaryDir dir;
  ProgramPaths paths;
  paths.programFolder = dir.path();
  const QString ini = dir.filePath(QStringLiteral("Vandrel.ini"));
  // Each call overwrites the settings file and opens a new profile on it, so no value from the
  // call before can be seen.
  const auto limitWith = [&](const QByteArray& text) {
    testsupport::writeFile(ini, text);
    return convertEnvironmentFor(paths, platform::IniProfile(ini), nullptr).limits.maxImagePixels;
  };
  EXPECT_EQ(limitWith("[Limits]\nmaximagemegapixels=5\n"), 5'000'000);
  // Zero does not mean unlimited: it gives one megapixel. Only a missing key gives the built-in
  // default.
  EXPECT_EQ(limitWith("[Limits]\nmaximagemegapixels=0\n"), 1'000'000);
  EXPECT_EQ(limitWith("[Settings]\n"), image::defaultMaxImagePixels);
}

// The counterpart of the refusal of tiny files: 1500 x 1000 white pixels are 1.5 million from very
// little data, and a check on file size that is too strict would turn such honest pages away.
TEST(ImageDecodeLimits, FlatPicturesAtTheirFormatsBestCompressionStillDecode) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "no convert";
  // A blank page squeezes as far as each coding goes.
  const std::pair<const char*, QStringList> cases[] = {
      {"progressive.jpg", {"-interlace", "Plane"}}, {"lzw.tif", {"-compress", "LZW"}},
      {"deflate.tif", {"-compress", "Zip"}},        {"packbits.tif", {"-compress", "RLE"}},
      {"jpeg.tif", {"-compress", "JPEG"}},          {"flat.png", {}},
      {"flat.gif", {}},                             {"flat.bmp", {}},
  };
  QTemporaryDir dir;
  for (const auto& [name, options] : cases) {
    // The extension in the name makes convert choose the format to write.
    const QString path = dir.filePath(QLatin1String(name));
    // The exit code is asserted first, so a failing convert is not mistaken for a decoder fault.
    ASSERT_EQ(testsupport::runProgram(convert, QStringList{"-size", "1500x1000", "xc:white"} + options + QStringList{path})
                  .exitCode,
              0);
    const image::DecodeResult result = image::decodeImage(testsupport::readFile(path));
    EXPECT_EQ(result.status, image::DecodeResult::decoded) << name << ": " << result.error.toStdString();
  }
}

}  // namespace

TEST(ImageDecodeLimits, ATiffVariantTheReaderCannotHandleIsLeftToTheOtherReaders) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "no convert";
  // libtiff's RGBA reader has no way for 16-bit CMYK: not damaged, so
  // ImageMagick's program gets it.
  QTemporaryDir dir;
  // The outcome must depend on the pixel layout and not on the coding, so the same picture is
  // tried uncompressed and with two compressions.
  for (const char* compression : {"None", "LZW", "Zip"}) {
    const QString path = dir.filePath(QStringLiteral("cmyk16-%1.tif").arg(QLatin1String(compression)));
    ASSERT_EQ(testsupport::runProgram(convert, {"-size", "300x200", "gradient:red-blue", "-colorspace", "CMYK", "-depth",
                                                "16", "-compress", compression, path})
                  .exitCode,
              0);
    const image::DecodeResult result = image::decodeImage(testsupport::readFile(path));
    // Reporting damaged here would be wrong, as the file itself is sound.
    EXPECT_EQ(result.status, image::DecodeResult::notDecodable) << compression << ": " << result.error.toStdString();
  }
}
