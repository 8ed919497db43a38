// The InDesign stand-in driven through the program's proxy: a sample
// document opened, walked, changed, undone, saved and exported, and the
// errors and faults the worker has to survive.
#include "InDesignFixture.h"

#include "indesign/InDesignProcess.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace indesign;
using namespace indesigntest;

namespace {

// Drives an InDesign process through its proxy objects: a test constructs an InDesignProcess,
// takes the application from it and reaches documents, pages, frames, links, fonts and presets
// from there. SetUp writes a new sample document and its linked picture into a temporary folder,
// so what one test saves or rewrites does not reach another. Launch settings such as the faults
// file, the font folder and the call timeout have to be filled in before the process is
// constructed. The fault tests reuse the same fixture, once for each listed fault, and afterwards
// show that a new process still opens the document.
class InDesignProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    testsupport::writeFile(dir_.filePath(QStringLiteral("logo.tif")), "picture");
    documentPath_ = dir_.filePath(QStringLiteral("sample.indd"));
    // The document holds the picture's absolute path, so it has to be written anew for each
    // temporary folder.
    testsupport::writeFile(documentPath_, sampleDocument(dir_.filePath(QStringLiteral("logo.tif")), 7));
  }

  QTemporaryDir dir_;
  QString documentPath_;
};

TEST_F(InDesignProxyTest, OpensWalksChangesUndoesAndExports) {
  InDesignProcess process(testLaunch(dir_.path()));
  const IdApplication app = process.application();
  EXPECT_EQ(app.documents().count(), 0);
  const IdDocument document = app.open(documentPath_, false);
  EXPECT_EQ(app.documents().count(), 1);
  EXPECT_EQ(document.name(), QStringLiteral("sample.indd"));

  const IdCollection<IdPage> pages = document.pages();
  ASSERT_EQ(pages.count(), 2);
  // Collections count from 1: item(1) is the first page, and with two pages item(3) throws.
  const IdPage page = pages.item(1);
  EXPECT_EQ(page.id(), 1);
  EXPECT_EQ(page.sectionName(), QStringLiteral("A"));
  EXPECT_DOUBLE_EQ(page.bounds()[3], 595.28);
  const IdCollection<IdTextFrame> items = page.allPageItems();
  ASSERT_EQ(items.count(), 3);

  // Frames 11 and 12 are threaded: the chain is followed forwards from 11 to its end and backwards
  // from 12 to its start.
  const IdTextFrame first = page.itemById(11);
  EXPECT_TRUE(first.overflows());
  EXPECT_EQ(first.layer().name(), QStringLiteral("Text"));
  EXPECT_EQ(first.endTextFrame().id(), 12);
  EXPECT_EQ(page.itemById(12).startTextFrame().id(), 11);
  const IdCollection<IdRange> ranges = first.textStyleRanges();
  ASSERT_EQ(ranges.count(), 2);
  const IdRange world = ranges.item(2);
  EXPECT_EQ(world.contents().toString(), QStringLiteral("world"));
  // The index counts characters from 0: "Hello " takes 0 to 5, so "world" starts at 6.
  EXPECT_EQ(world.index(), 6);
  EXPECT_DOUBLE_EQ(world.pointSize(), 9);
  EXPECT_DOUBLE_EQ(world.horizontalScale(), 90);
  EXPECT_EQ(world.parentTextFrames().item(1).id(), 11);
  EXPECT_EQ(world.anchoredItems().count(), 0);

  const IdCollection<IdCell> cells = items.item(3).tables().item(1).cells();
  ASSERT_EQ(cells.count(), 2);
  // Contents arrive as a variant, because a range holds either text or the number of a special
  // character; a caller has to tell the two apart.
  EXPECT_EQ(cells.item(1).textStyleRanges().item(1).contents().toString(), QStringLiteral("Preis"));
  EXPECT_EQ(cells.item(2).textStyleRanges().item(1).contents().toInt(), 8);  // a special character

  // A change that fits, then one undo brings the first text back.
  world.setContents(QStringLiteral("you"));
  // "you" is two characters shorter than "world", enough for the text to fit. The frame and range
  // objects stay usable across the change and the undo, and answer with the document's present
  // state.
  EXPECT_FALSE(first.overflows());
  document.undo();
  EXPECT_EQ(world.contents().toString(), QStringLiteral("world"));
  EXPECT_TRUE(first.overflows());

  const IdCollection<IdLayer> layers = document.layers();
  ASSERT_EQ(layers.count(), 2);
  EXPECT_FALSE(layers.item(2).visible());
  EXPECT_EQ(document.links().item(1).status(), fourCharCode("lnok"));

  const QString pdf = dir_.filePath(QStringLiteral("sample.pdf"));
  // The same preference takes a code for all pages or, further down, a text naming the pages. It
  // belongs to the application and not to the export call, so it has to be set before exportFile.
  app.pdfExportPreferences().setCode("pcty", idcode::allPages);
  document.exportFile(idcode::formatPdf, pdf, false, QStringLiteral("[Smallest File Size]"), {}, false);
  EXPECT_EQ(testsupport::qpdfCheckFailure(pdf), QString());
  EXPECT_TRUE(testsupport::pdfPageText(pdf, 1).contains(QStringLiteral("Hello world")));
  EXPECT_TRUE(testsupport::pdfPageText(pdf, 2).contains(QStringLiteral("Page two")));
  app.pdfExportPreferences().set("pcty", QStringLiteral("2"));
  document.exportFile(idcode::formatPdf, pdf, false, {}, {}, false);
  // The second export replaced the file at the same path, so its first page is now the document's
  // page 2.
  EXPECT_TRUE(testsupport::pdfPageText(pdf, 1).contains(QStringLiteral("Page two")));

  const QString jpeg = dir_.filePath(QStringLiteral("page.jpg"));
  // The range code and the page text work together: one selects export by range, the other names
  // page 2.
  app.jpegExportPreferences().setCode("jpRA", idcode::jpegRange);
  app.jpegExportPreferences().set("jpPN", QStringLiteral("2"));
  app.jpegExportPreferences().putByName(QStringLiteral("resolution"), 36);
  document.exportFile(idcode::formatJpeg, jpeg, false, {}, {}, false);
  const QByteArray bytes = testsupport::readFile(jpeg);
  ASSERT_GT(bytes.size(), 100);
  // These three bytes open a JPEG file, so this checks the format without decoding the picture.
  EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF"));

  // Saved with a change, closed, opened again: the change is in the file.
  world.setContents(QStringLiteral("there"));
  // Closing with yes and an empty path saves to the file the document was opened from. Objects
  // taken from it, such as world and first, must not be used after this; the text is read back
  // through the reopened document.
  document.close(idcode::yes, {}, QStringLiteral("Vandrel 2026-12-14 10:00:00"), true);
  EXPECT_EQ(app.documents().count(), 0);
  const IdDocument reopened = app.open(documentPath_, false);
  EXPECT_EQ(reopened.pages().item(1).itemById(11).textStyleRanges().item(2).contents().toString(),
            QStringLiteral("there"));
}

TEST_F(InDesignProxyTest, ErrorsCarryCodeDescriptionAndSource) {
  InDesignProcess process(testLaunch(dir_.path()));
  const IdApplication app = process.application();
  const QString broken = dir_.filePath(QStringLiteral("broken.indd"));
  // The text breaks off inside the page tag, so the file exists but cannot be parsed.
  testsupport::writeFile(broken, "<indesign-document version=\"1\"><page id=\"1\"");
  try {
    app.open(broken, false);
    FAIL() << "a broken document opened";
  } catch (const InDesignError& e) {
    // 0x80004005 is the general COM failure E_FAIL; the description has to name the file, as the
    // code alone says nothing about it.
    EXPECT_EQ(e.code(), 0x80004005u);
    EXPECT_TRUE(e.description().contains(QStringLiteral("broken.indd"))) << e.description().toStdString();
    EXPECT_EQ(e.source(), QStringLiteral("InDesign"));
    // An error the server answers with leaves the connection up, which is why the same process can
    // open the good document next.
    EXPECT_FALSE(e.connectionLost());
  }
  const IdDocument document = app.open(documentPath_, false);
  EXPECT_THROW(document.pages().item(3), InDesignError);
  EXPECT_THROW(document.undo(), InDesignError);  // nothing to undo yet
  document.close(idcode::no, {}, {}, false);
  EXPECT_THROW(document.pages(), InDesignError);  // a closed document's objects are gone
}

TEST_F(InDesignProxyTest, MacLinkIsRelinkedAndOutOfDateLinkUpdated) {
  // Replaces the document from SetUp before it is opened; the Mac path leads to no file here, so
  // the link starts as missing.
  testsupport::writeFile(documentPath_, sampleDocument(QStringLiteral("/Volumes/Server/logo.tif")));
  InDesignProcess process(testLaunch(dir_.path()));
  const IdLink link = process.application().open(documentPath_, false).links().item(1);
  EXPECT_EQ(link.status(), idcode::linkMissing);
  link.relink(dir_.filePath(QStringLiteral("logo.tif")));
  EXPECT_EQ(link.filePath(), dir_.filePath(QStringLiteral("logo.tif")));
  EXPECT_EQ(link.status(), fourCharCode("lnok"));
  // The picture changes on disk while the document is open. The status is worked out when asked
  // for, so the same link object reports it without reopening, until update takes the new file in.
  testsupport::writeFile(dir_.filePath(QStringLiteral("logo.tif")), "a larger picture");
  EXPECT_EQ(link.status(), idcode::linkOutOfDate);
  link.update();
  EXPECT_EQ(link.status(), fourCharCode("lnok"));
}

TEST_F(InDesignProxyTest, FontStatusFollowsTheFontFoldersAfterAnUpdate) {
  const QString fonts = dir_.filePath(QStringLiteral("fonts"));
  // The folder starts empty, so the document's first font cannot count as installed yet.
  QDir().mkpath(fonts);
  InDesignProcess process(testLaunch(dir_.path(), fonts));
  const IdApplication app = process.application();
  const IdCollection<IdFont> documentFonts = app.open(documentPath_, false).fonts();
  ASSERT_EQ(documentFonts.count(), 2);
  const IdFont font = documentFonts.item(1);
  EXPECT_EQ(font.postScriptName(), QStringLiteral("DejaVuSans"));
  EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_NE(font.status(), idcode::fontInstalled);
  // Needs the DejaVu fonts of the system at this path; without them the test stops here.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                          fonts + QStringLiteral("/DejaVuSans.ttf")));
  // Copying the file is not enough: the status stays as it was until updateFonts has the folders
  // read again.
  EXPECT_NE(font.status(), idcode::fontInstalled);
  app.updateFonts();
  EXPECT_EQ(font.status(), idcode::fontInstalled);
}

TEST_F(InDesignProxyTest, PresetsIncludeTheSmallestFileSize) {
  InDesignProcess process(testLaunch(dir_.path()));
  const IdCollection<IdPreset> presets = process.application().pdfExportPresets();
  QStringList names;
  for (int i = 1; i <= presets.count(); ++i) names << presets.item(i).name();
  EXPECT_TRUE(names.contains(QStringLiteral("[Smallest File Size]")));
  EXPECT_FALSE(process.application().fullName().isEmpty());
}

// The fault switches the worker must survive, each as the call sees it.
struct FaultCase {
  // The switch with its argument, if it has one; the test adds " once" to it.
  const char* line;
  std::uint32_t code;
  // Whether the connection is gone after the fault, so that later calls on the same process must
  // fail too.
  bool lost;
  // The limit a hanging or slow open runs into; the other faults answer at
  // once and get testLaunch's generous one.
  std::optional<std::chrono::milliseconds> callTimeout;
};

// Short enough for "slow-open 3000" to run into it, as that case expects a timeout.
constexpr std::chrono::milliseconds oneSecond{1'000};

class InDesignFaultTest : public InDesignProxyTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InDesignFaultTest, OpenFailsAsTheFaultSays) {
  const QString faults = dir_.filePath(QStringLiteral("faults"));
  testsupport::writeFile(faults, QByteArray(GetParam().line) + " once\n");
  InDesignLaunch launch = testLaunch(dir_.path());
  launch.faultsFile = faults;
  // Without a value the limit from testLaunch stays in force.
  if (GetParam().callTimeout) launch.callTimeout = *GetParam().callTimeout;
  InDesignProcess process(launch);
  try {
    process.application().open(documentPath_, false);
    FAIL() << "the fault did not fire";
  } catch (const InDesignError& e) {
    EXPECT_EQ(e.code(), GetParam().code) << e.what();
    EXPECT_EQ(e.connectionLost(), GetParam().lost);
  }
  // A "once" switch is spent, by now or soon: a hanging or slow open's time
  // limit can pass before the stand-in has read the switch.
  EXPECT_TRUE(testsupport::eventually([&] { return testsupport::readFile(faults).trimmed().isEmpty(); }));
  if (GetParam().lost) {
    // A lost connection does not come back by itself: the next call throws as well, and the
    // process has to be terminated and replaced.
    EXPECT_THROW(process.application().documents(), InDesignError);
    process.terminate();
  }
  // A new process opens the document.
  InDesignProcess second(testLaunch(dir_.path()));
  EXPECT_EQ(second.application().open(documentPath_, false).pages().count(), 2);
}

// Timeouts and the crash cost the connection. A server fault is an answer from a process that
// still runs, so there only the call fails.
INSTANTIATE_TEST_SUITE_P(Faults, InDesignFaultTest,
                         ::testing::Values(FaultCase{"hang-open", hresult::timeout, true, oneSecond},
                                           FaultCase{"crash-open", hresult::callFailed, true, std::nullopt},
                                           FaultCase{"slow-open 3000", hresult::timeout, true, oneSecond},
                                           FaultCase{"server-fault", hresult::serverFault, false, std::nullopt}));

TEST_F(InDesignProxyTest, MemoryGrowthShowsInTheProcessCounters) {
  const QString faults = dir_.filePath(QStringLiteral("faults"));
  testsupport::writeFile(faults, "grow 64\n");
  InDesignLaunch launch = testLaunch(dir_.path());
  launch.faultsFile = faults;
  InDesignProcess process(launch);
  // Read before the document is opened, since opening it is what makes the memory grow.
  const auto before = readProcessMemory(process.pid());
  ASSERT_TRUE(before);
  const IdDocument document = process.application().open(documentPath_, false);
  const auto after = readProcessMemory(process.pid());
  ASSERT_TRUE(after);
  // The switch says 64 and the check asks for 60 MiB, which leaves room for small differences
  // between readings.
  EXPECT_GE(after->workingSet, before->workingSet + 60u * 1024 * 1024);
  EXPECT_GE(after->peakWorkingSet, after->workingSet);
  // The document's memory goes with it (what the memory limit relies on);
  // the peak keeps it. Figures of two readings differ by a few pages of the
  // kernel's own counting, so they are compared with a margin.
  document.close(idcode::no, {}, {}, false);
  const auto closed = readProcessMemory(process.pid());
  ASSERT_TRUE(closed);
  // The 60 MiB are added to the smaller figure instead of subtracted from the larger, so an
  // unsigned value cannot wrap below zero.
  EXPECT_LE(closed->workingSet + 60u * 1024 * 1024, after->workingSet);
  EXPECT_GE(closed->peakWorkingSet, before->workingSet + 60u * 1024 * 1024);
  process.terminate();
  // A process that has ended gives an empty result, not counters of zero.
  EXPECT_FALSE(readProcessMemory(process.pid()));
}

}  // namespace
