// The Mac information of files in transit: AppleDouble companions turned into
// streams and back, EtherShare resource files, and a Type 1 font kept as POST
// resources of a Mac font file written as a PFB that FreeType loads.
#include "app/CResourceFork.h"
#include "app/MacResources.h"
#include "platform/streams/AppleDouble.h"
#include "platform/streams/StreamStore.h"
#include "support/MacFontFork.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

namespace {

namespace streams = platform::streams;

// Finder information has 32 bytes, here 8 characters and 24 filler bytes. The filler is not zero,
// so a block that lost its tail would not compare equal.
const QByteArray finder = QByteArray("EPSFVNDR") + QByteArray(24, '\x02');

// A file that cannot be opened reads as empty, so callers tell the two apart by checking size or
// content.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so nested paths can be given directly. A failed ASSERT leaves
// only this helper, not the test that called it.
void writeAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Every test gets its own fixture object and with it a fresh temporary folder, which is removed
// when the object goes.
class MacResources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
  QTemporaryDir dir_;
};

TEST_F(MacResources, AFinderInformationOnlyCompanionGivesNoFork) {
  writeAll(path("in.pdf"), "pdf");
  // The companion lies next to its file and has the same name with "._" in front.
  writeAll(path("._in.pdf"), streams::writeAppleDouble({{streams::finderInfoEntry, finder}}));
  writeAll(path("work.pdf"), "pdf");
  // Reads the companion of the first path and attaches what it holds to the second path, as
  // streams.
  EXPECT_TRUE(readMacOSXResource(path("in.pdf"), path("work.pdf")));
  AfpInfo block;
  ASSERT_TRUE(readAfpInfo(block, path("work.pdf")));
  EXPECT_EQ(block.finderInfo(), finder);
  // A companion without a fork entry must leave no resource stream, not even an empty one.
  EXPECT_FALSE(streams::readStream(path("work.pdf"), streams::afpResourceStream));
  // No companion, no streams: nothing happens either way.
  writeAll(path("plain.pdf"), "pdf");
  EXPECT_FALSE(readMacOSXResource(path("plain.pdf"), path("work.pdf")));
  EXPECT_FALSE(createMacOSXResource(path("out.pdf"), path("plain.pdf")));
  EXPECT_FALSE(QFile::exists(path("._out.pdf")));
}

TEST_F(MacResources, FinderInformationWithoutForkMakesAn82ByteCompanion) {
  writeAll(path("work.pdf"), "pdf");
  AfpInfo block;
  block.setFinderInfo(finder);
  // The block is stored as a stream of the work file, which is where createMacOSXResource looks
  // for it.
  writeAfpInfo(block, path("work.pdf"));
  writeAll(path("out.pdf"), "pdf");
  EXPECT_TRUE(createMacOSXResource(path("out.pdf"), path("work.pdf")));
  const QByteArray companion = readAll(path("._out.pdf"));
  // 26 bytes of AppleDouble header, two entries of 12 bytes each and 32 bytes of Finder
  // information: 26 + 24 + 32 = 82. The resource fork, id 2, is listed although its length is 0.
  ASSERT_EQ(companion.size(), 82);
  const auto entries = streams::readAppleDoubleEntries(companion);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(streams::entryBytes(companion, entries[0]), finder);
  EXPECT_EQ(entries[1].id, 2u);
  EXPECT_EQ(entries[1].length, 0u);
}

TEST_F(MacResources, EtherShareFilesCarryFinderInformationAndFork) {
  writeAll(path("work.eps"), "eps");
  AfpInfo block;
  block.setFinderInfo(finder);
  writeAfpInfo(block, path("work.eps"));
  ASSERT_TRUE(streams::writeStream(path("work.eps"), streams::afpResourceStream, QByteArray(9000, 'r')));
  ASSERT_TRUE(createEtherShareResourceFork(path("rsrc_work.eps"), path("work.eps")));
  const QByteArray file = readAll(path("rsrc_work.eps"));
  // The fork follows a header of 512 bytes, so 9000 bytes of fork make 9512.
  EXPECT_EQ(file.size(), 512 + 9000);

  writeAll(path("fetched.eps"), "eps");
  insertResourceForkFromEtherShare(path("rsrc_work.eps"), path("fetched.eps"));
  EXPECT_EQ(streams::readStream(path("fetched.eps"), streams::afpResourceStream), QByteArray(9000, 'r'));
  AfpInfo fetched;
  ASSERT_TRUE(readAfpInfo(fetched, path("fetched.eps")));
  EXPECT_EQ(fetched.finderInfo(), finder);

  // 512 bytes: Finder information, no fork; 63 bytes: refused.
  writeAll(path("header-only"), file.left(512));
  writeAll(path("short"), file.left(63));
  writeAll(path("a.eps"), "eps");
  writeAll(path("b.eps"), "eps");
  insertResourceForkFromEtherShare(path("header-only"), path("a.eps"));
  insertResourceForkFromEtherShare(path("short"), path("b.eps"));
  // The block is reused from the check above, so only the return value tells whether this file had
  // one.
  EXPECT_TRUE(readAfpInfo(fetched, path("a.eps")));
  EXPECT_FALSE(streams::readStream(path("a.eps"), streams::afpResourceStream));
  EXPECT_FALSE(readAfpInfo(fetched, path("b.eps")));
  // A file without Finder information has no EtherShare file.
  EXPECT_FALSE(createEtherShareResourceFork(path("rsrc_b"), path("b.eps")));
}

// A fork that cannot be carried over is lost for the file: Vandrel.log
// names the file, not only the trace.
TEST_F(MacResources, AnEtherShareForkThatCannotBeReadIsReportedInTheUserLog) {
  testsupport::ProgramFolder program;
  writeAll(path("short"), QByteArray(63, 'x'));
  writeAll(path("b.eps"), "eps");
  // 63 bytes are too few for the header, so the fork is given up, but the log line must name the
  // target file, not the source.
  insertResourceForkFromEtherShare(path("short"), path("b.eps"));
  insertResourceForkFromEtherShare(path("missing"), path("c.eps"));
  // Read without closing the logs, so the lines must be on disk when the calls return.
  const QByteArray userLog = readAll(program.file(QStringLiteral("Vandrel.log")));
  EXPECT_TRUE(userLog.contains(path("b.eps").toUtf8() + " is delivered without its resource fork")) << userLog.toStdString();
  EXPECT_TRUE(userLog.contains(path("c.eps").toUtf8() + " is delivered without its resource fork: Could not open input file"))
      << userLog.toStdString();
}

// A companion that cannot be read on intake, or not written on delivery,
// loses the fork for the file: Vandrel.log names the file.
TEST_F(MacResources, AMacForkLostOnIntakeOrDeliveryIsReportedInTheUserLog) {
  testsupport::ProgramFolder program;
  writeAll(path("in.pdf"), "pdf");
  writeAll(path("._in.pdf"), "not an AppleDouble companion");
  writeAll(path("work.pdf"), "pdf");
  readMacOSXResource(path("in.pdf"), path("work.pdf"));
  // Without Finder information there would be nothing to deliver, and the call below would return
  // without trying to write a companion.
  AfpInfo block;
  block.setFinderInfo(finder);
  writeAfpInfo(block, path("work.pdf"));
  // The folder "gone" was never made, so opening the companion fails; the log must name both the
  // file and the companion.
  createMacOSXResource(path("gone/out.pdf"), path("work.pdf"));
  const QByteArray userLog = readAll(program.file(QStringLiteral("Vandrel.log")));
  EXPECT_TRUE(userLog.contains(path("in.pdf").toUtf8() + " is taken in without its resource fork: ")) << userLog.toStdString();
  EXPECT_TRUE(userLog.contains(path("gone/out.pdf").toUtf8() + " is delivered without its resource fork: Could not open output file " +
                               path("gone/._out.pdf").toUtf8()))
      << userLog.toStdString();
}

TEST_F(MacResources, PostResourcesOfAMacFontBecomeAPfbThatFreeTypeLoads) {
  const QByteArray font = readAll(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"));
  if (font.isEmpty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  // The font file of a Mac archive: its fork in the companion in __MACOSX.
  writeAll(path("in/fonts/Nimbus"), QByteArray());
  // The archive layout mirrors the path under __MACOSX: in/fonts/Nimbus has its companion at
  // in/__MACOSX/fonts/._Nimbus. The data file itself stays empty, as everything about the font is
  // in the fork.
  writeAll(path("in/__MACOSX/fonts/._Nimbus"),
           streams::writeAppleDouble({{streams::finderInfoEntry, QByteArray("LWFNASPF") + QByteArray(24, '\0')},
                                      {streams::resourceForkEntry, testsupport::macFontFork(font)}}));
  CResourceFork fork;
  ASSERT_TRUE(fork.readFork(path("in/fonts/Nimbus")));
  EXPECT_TRUE(fork.hasFinderInfo());
  // The file type is the first four bytes of the Finder information.
  EXPECT_EQ(fork.afpInfo().fileType(), QByteArray("LWFN"));
  ASSERT_TRUE(fork.extractPostScriptFont(path("pfbTemp.pfb")));

  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, QFile::encodeName(path("pfbTemp.pfb")).constData(), 0, &face), 0);
  EXPECT_STREQ(face->family_name, "Nimbus Sans");
  EXPECT_GT(face->num_glyphs, 100);
  // No size was set on the face, so the glyph is loaded unscaled; a scaled load would fail.
  // Loading one also makes FreeType read the outline data, not just the font's header.
  EXPECT_EQ(FT_Load_Char(face, 'A', FT_LOAD_NO_SCALE), 0);
  // The face goes before its library, because closing the library also frees the faces that belong
  // to it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST_F(MacResources, BrokenForksAreTracedNotRead) {
  writeAll(path("font"), QByteArray());
  // A fork entry too short for its map; then a fork whose map lies outside it.
  writeAll(path("._font"), streams::writeAppleDouble({{streams::resourceForkEntry, QByteArray(40, '\0')}}));
  CResourceFork fork;
  EXPECT_FALSE(fork.ReadOSX(path("font")));
  QByteArray outside(64, '\0');
  // Bytes 4 to 7 of a fork hold the map's offset, high byte first. Setting byte 5 to 0x7f gives
  // 0x007f0000, far beyond the 64 bytes there are.
  outside[5] = 0x7f;
  writeAll(path("._font"), streams::writeAppleDouble({{streams::resourceForkEntry, outside}}));
  EXPECT_FALSE(fork.readFork(path("font")));
  // After failed reads the same object must have no font to give, and the attempt must not leave
  // an empty output file.
  EXPECT_FALSE(fork.extractPostScriptFont(path("none.pfb")));
  EXPECT_FALSE(QFile::exists(path("none.pfb")));
}

}  // namespace
