// The font library: folder scans into fontlist.dat, look-ups by full and
// PostScript name, copy-in of files with and without equal bytes, a
// document's Fonts folder and its Mac twin with resource-fork fonts.
#include "indesign/CFontList.h"

#include "app/CWException.h"

#include "platform/streams/AppleDouble.h"
#include "support/MacFontFork.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs CFontList against real font files copied from the system's DejaVu folder into a temporary
// tree. The fixture creates the library, db and program folders, and makeList hands these same
// three to each list it builds. Two lists in one test therefore share nothing but the files on
// disk, which is how a test shows what fontlist.dat carries from a scan to a later load. File
// results are compared as whole paths built with the same path helper.
const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

class CFontListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // mkpath also creates missing parents, so "library/sub" makes both levels. The folders have to
    // exist before a test copies fonts, because QFile::copy creates none.
    for (const char* folder : {"library/sub", "db", "program"}) QDir().mkpath(path(QLatin1String(folder)));
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  void copyFont(const char* font, const QString& to) const {
    // A failed ASSERT here only leaves this helper; the calling test goes on and fails at its own
    // expectations.
    ASSERT_TRUE(QFile::copy(dejaVu + QLatin1String(font), to)) << font;
  }
  CFontList makeList() const {
    return CFontList(path(QStringLiteral("library/")), path(QStringLiteral("db/")), path(QStringLiteral("program/")));
  }

  testsupport::ProgramFolder program_;
  QTemporaryDir dir_;
};

TEST_F(CFontListTest, NamesAreNormalized) {
  // Capitals are lowered, and the space, hyphen, dot and trailing tab drop out.
  EXPECT_EQ(normalizeFontName(QStringLiteral("DejaVu Sans-Bold.Regular\t")), QStringLiteral("dejavusansboldregular"));
}

TEST_F(CFontListTest, ScanWritesASortedListWithoutDuplicatesAndLoadsItBack) {
  copyFont("DejaVuSans.ttf", path(QStringLiteral("library/DejaVuSans.ttf")));
  copyFont("DejaVuSans-Bold.ttf", path(QStringLiteral("library/sub/Bold.ttf")));
  copyFont("DejaVuSans.ttf", path(QStringLiteral("library/sub/again.ttf")));  // the same face twice
  testsupport::writeFile(path(QStringLiteral("library/readme.txt")), "not a font");
  CFontList list = makeList();
  list.scanFontFolder(path(QStringLiteral("library/")));
  const QStringList lines = testsupport::readLines(path(QStringLiteral("db/fontlist.dat")));
  // Three font files hold two faces, and readme.txt adds nothing: one count line plus two entries.
  // The ASSERT guards the indexing below.
  ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("000002"));
  // Only the outer fields are compared. The file path between them is left open, since two files
  // hold this face.
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("dejavusans\t"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tdejavusans\t1")));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("dejavusansbold\t")));
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\tdejavusansbold\t1")));

  // A fresh list that has scanned nothing, so whatever it finds comes from fontlist.dat.
  CFontList loaded = makeList();
  EXPECT_EQ(loaded.load(), 2);
  QStringList files;
  // The hyphens differ from the font's own name; the match works because both sides reduce to
  // "dejavusansbold".
  EXPECT_TRUE(loaded.findByPSName(QStringLiteral("DejaVu-Sans-Bold"), files));
  EXPECT_EQ(files, QStringList{path(QStringLiteral("library/sub/Bold.ttf"))});
  // The files variable still holds the hit of the look-up above, so the size check also shows that
  // a second look-up does not pile up the same file.
  EXPECT_TRUE(loaded.findByFullnameName(QStringLiteral("DejaVu Sans Bold"), files));
  EXPECT_EQ(files.size(), 1);  // each file once
  EXPECT_FALSE(loaded.findByPSName(QStringLiteral("Missing"), files));
  EXPECT_FALSE(loaded.findByFullnameName(QString(), files));
}

TEST_F(CFontListTest, AStoppedScanKeepsTheLibraryAsItWas) {
  copyFont("DejaVuSans.ttf", path(QStringLiteral("library/DejaVuSans.ttf")));
  CFontList list = makeList();
  QStringList progress;
  ASSERT_TRUE(list.scanFontFolder(path(QStringLiteral("library/")), nullptr,
                                  [&progress](const QString& text) { progress << text; }));
  ASSERT_EQ(list.entries().size(), 1u);
  // value(0) gives an empty string when no progress was reported, so the check fails instead of
  // reading past the end.
  EXPECT_TRUE(progress.value(0).startsWith(QStringLiteral("Processing fonts\nlast file : "))) << progress.value(0).toStdString();
  copyFont("DejaVuSans-Bold.ttf", path(QStringLiteral("library/Bold.ttf")));
  // Set before the scan begins. Bold.ttf is already on disk by then, yet the list must keep its
  // single entry and the scan must return false.
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(list.scanFontFolder(path(QStringLiteral("library/")), &stop));
  EXPECT_EQ(list.entries().size(), 1u);
}

TEST_F(CFontListTest, BrokenListLinesAreSkippedAndAnEmptyLibraryDeletesTheList) {
  testsupport::writeFile(path(QStringLiteral("db/fontlist.dat")),
                         "a\tb\tc\t1\nthree\tfields\tonly\nx\t/f\ty\t0\n");
  CFontList list = makeList();
  // The lines with four fields, the first and the third, become entries; the one with three fields
  // is dropped. Without a count line the return value stays 0 although two entries were read.
  EXPECT_EQ(list.load(), 0);  // the first line is no number: read as an entry line
  EXPECT_EQ(list.entries().size(), 2u);
  // Scanning a library without fonts removes the file instead of leaving a list with a zero count.
  list.scanFontFolder(path(QStringLiteral("library/")));
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("db/fontlist.dat"))));
}

TEST_F(CFontListTest, CopyInSkipsEqualBytesAndNumbersOthers) {
  CFontList list = makeList();
  const QString source = path(QStringLiteral("Font.ttf"));
  copyFont("DejaVuSans.ttf", source);
  EXPECT_EQ(list.findFontfolderName(source), path(QStringLiteral("library/Font.ttf")));
  EXPECT_EQ(list.findFontfolderName(source), QString());  // already there with equal bytes
  // QFile::copy refuses to overwrite, so the old source has to go before another font can take its
  // name.
  QFile::remove(source);
  copyFont("DejaVuSans-Bold.ttf", source);
  // Font.ttf is taken by other bytes, so an underscore goes in before the extension.
  EXPECT_EQ(list.findFontfolderName(source), path(QStringLiteral("library/Font_.ttf")));
  testsupport::writeFile(source, "third");
  // These bytes differ from both Font.ttf and Font_.ttf, hence the second underscore. They are no
  // font at all: the copy-in compares bytes and does not parse the file.
  EXPECT_EQ(list.findFontfolderName(source), path(QStringLiteral("library/Font__.ttf")));
}

TEST_F(CFontListTest, DocumentFontsAndMacForkFontsJoinTheLibrary) {
  const QByteArray type1 = testsupport::readFile(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"));
  if (type1.isEmpty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  // An unpacked Mac archive: the Fonts folder holds an empty placeholder
  // whose fork lies in the __MACOSX twin, beside a plain font file.
  QDir().mkpath(path(QStringLiteral("job/Fonts")));
  copyFont("DejaVuSans-Bold.ttf", path(QStringLiteral("job/Fonts/Bold.ttf")));
  testsupport::writeFile(path(QStringLiteral("job/Fonts/NimbSan")), QByteArray());
  QDir().mkpath(path(QStringLiteral("job/__MACOSX/Fonts")));
  // The twin has the placeholder's name with "._" in front; that name is what ties the fork to the
  // empty file.
  testsupport::writeFile(path(QStringLiteral("job/__MACOSX/Fonts/._NimbSan")),
                         platform::streams::writeAppleDouble(
                             {{platform::streams::resourceForkEntry, testsupport::macFontFork(type1)}}));
  CFontList list = makeList();
  list.processLocalFolder(path(QStringLiteral("job/")));
  QStringList files;
  EXPECT_TRUE(list.findByPSName(QStringLiteral("NimbusSans-Regular"), files));
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0], path(QStringLiteral("library/NimbSan")));  // the converted PFB, under the document's name
  // The intermediate file must not stay behind in the library folder, which scans read.
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("library/pfbTemp.pfb"))));
  EXPECT_TRUE(list.findByPSName(QStringLiteral("DejaVuSans-Bold"), files));
  // Two entries: the plain bold font and the converted one.
  EXPECT_EQ(testsupport::readLines(path(QStringLiteral("db/fontlist.dat"))).first(), QStringLiteral("000002"));
}

TEST_F(CFontListTest, ProgramFontsFolderIsSearchedByPostScriptName) {
  copyFont("DejaVuSans-Bold.ttf", path(QStringLiteral("program/b.ttf")));
  testsupport::writeFile(path(QStringLiteral("program/broken.ttf")), "no font");
  CFontList list = makeList();
  // The file name b.ttf says nothing about the face, so the match comes from the name inside the
  // font. The unreadable broken.ttf beside it must not end the search with an exception.
  EXPECT_EQ(list.scanFolderForFont(QStringLiteral("dejavusansbold")), path(QStringLiteral("program/b.ttf")));
  EXPECT_EQ(list.scanFolderForFont(QStringLiteral("dejavusans")), QString());
}

TEST_F(CFontListTest, ANonFontFileThrowsWithTheKeepFlag) {
  testsupport::writeFile(path(QStringLiteral("x.ttf")), "no font");
  CFontList list = makeList();
  try {
    list.processFile(path(QStringLiteral("x.ttf")), CFontList::singleFile);
    // Reached only when processFile did not throw.
    FAIL();
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
    EXPECT_TRUE(e.message().contains(QStringLiteral("is not a font"))) << e.message().toStdString();
  }
}

}  // namespace
