// The Acrobat and ActivePDF Toolkit stand-ins give the components' results
// and fail where their fault switches say.
#include "standins/AcrobatPDDoc.h"
#include "standins/ActivePdfToolkit.h"
#include "standins/StandinFaults.h"

#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using platform::standin::AcrobatPDDoc;
using platform::standin::ActivePdfToolkit;

// Puts the switch list into the environment for the object's lifetime, so a test that returns
// early at a failed ASSERT still clears it. The destructor unsets the variable rather than
// restoring an earlier value, so two of these must not overlap.
class Faults {
 public:
  explicit Faults(const char* list) { qputenv("VANDREL_STANDIN_FAULTS", list); }
  ~Faults() { qunsetenv("VANDREL_STANDIN_FAULTS"); }
};

class Standin : public ::testing::Test {
 protected:
  // Each call writes the same in.pdf, so a second call within a test replaces the first file.
  // GoogleTest builds a new fixture, and with it a new folder, for each test.
  QString source(int pages) {
    const auto path = dir.filePath(QStringLiteral("in.pdf"));
    testsupport::writeFile(path, testsupport::makePdf(pages));
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(Standin, AcrobatDeletesPagesAndSavesTheRest) {
  QString error;
  auto doc = AcrobatPDDoc::create(error);
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->open(source(4)));
  EXPECT_EQ(doc->numPages(), 4);
  // Pages count from 0 here and both ends are included, so 0 to 3 names all four pages; 0 is the
  // refusal and -1 the success.
  EXPECT_EQ(doc->deletePages(0, 3), 0);  // not every page
  EXPECT_EQ(doc->deletePages(3, 3), -1);
  // Page 4 is gone by now, so removing indexes 0 and 1 of the remaining three leaves only the
  // third page, which the text check below finds as page 1.
  EXPECT_EQ(doc->deletePages(0, 1), -1);
  const auto out = dir.filePath(QStringLiteral("third.pdf"));
  EXPECT_TRUE(doc->save(AcrobatPDDoc::fullSaveCollectGarbage, out));
  EXPECT_EQ(testsupport::qpdfCheckFailure(out), QString());
  EXPECT_EQ(testsupport::pdfPageText(out, 1), QStringLiteral("Page 3"));
  doc->close();
  EXPECT_FALSE(doc->open(dir.filePath(QStringLiteral("missing.pdf"))));
}

TEST_F(Standin, AcrobatFaultSwitches) {
  const auto in = source(2);
  {
    // The block ends this object before the next one sets its own list; otherwise its destructor
    // would wipe the later switches.
    Faults faults("acrobat.create");
    QString error;
    EXPECT_FALSE(AcrobatPDDoc::create(error));
    EXPECT_FALSE(error.isEmpty());
  }
  // Two switches in one comma-separated list; creating and opening are not named and must still
  // work.
  Faults faults("acrobat.delete,acrobat.save");
  QString error;
  auto doc = AcrobatPDDoc::create(error);
  ASSERT_TRUE(doc && doc->open(in));
  // Deleting the second of two pages would be a valid request, so the 0 can only come from the
  // switch.
  EXPECT_EQ(doc->deletePages(1, 1), 0);
  EXPECT_FALSE(doc->save(AcrobatPDDoc::fullSaveCollectGarbage, dir.filePath(QStringLiteral("out.pdf"))));
}

TEST_F(Standin, ToolkitMergesPagesIntoAnOutputFile) {
  auto toolkit = ActivePdfToolkit::load();
  ASSERT_TRUE(toolkit);
  const auto in = source(3);
  EXPECT_EQ(toolkit->openInputFile(in), 0);
  EXPECT_EQ(toolkit->numberOfPages(), 3);
  toolkit->closeInputFile();
  EXPECT_LT(toolkit->openInputFile(dir.filePath(QStringLiteral("missing.pdf"))), 0);
  const auto out = dir.filePath(QStringLiteral("two.pdf"));
  toolkit->openOutputFile(out);
  // Pages count from 1 here and both ends are included: 2 to 3 gives the two pages counted below.
  // The merge goes into the output file opened before it, which is closed before anything reads
  // it.
  EXPECT_EQ(toolkit->mergeFile(in, 2, 3), 0);
  toolkit->closeOutputFile();
  EXPECT_EQ(testsupport::qpdfCheckFailure(out), QString());
  EXPECT_EQ(toolkit->numberOfPages(out), 2);
  toolkit->openOutputFile(dir.filePath(QStringLiteral("bad.pdf")));
  // Page 4 of a three-page file is reported by an exception, not by a negative result as for the
  // missing input above.
  EXPECT_THROW(toolkit->mergeFile(in, 4, 4), platform::standin::AutomationError);
}

// A split merges one file page by page: an unchanged file is read once,
// a changed one again.
TEST_F(Standin, ToolkitReadsAnUnchangedFileOnceForItsPageCountAndAllItsPages) {
  auto toolkit = ActivePdfToolkit::load();
  ASSERT_TRUE(toolkit);
  const auto in = source(3);
  // Gives each page an output file of its own, so the text of that file's page 1 shows which
  // source page was merged.
  const auto mergePage = [&](int page) {
    const auto out = dir.filePath(QStringLiteral("page%1.pdf").arg(page));
    toolkit->openOutputFile(out);
    toolkit->mergeFile(in, page, page);
    toolkit->closeOutputFile();
    return testsupport::pdfPageText(out, 1);
  };
  // Opened for its page count (as a split does first), then overwritten in
  // place below: every page still comes from the document read then.
  ASSERT_EQ(toolkit->openInputFile(in), 0);
  EXPECT_EQ(toolkit->numberOfPages(), 3);
  toolkit->closeInputFile();
  // Bytes that are no PDF, in place, with the same size and time: not read.
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(in).constData(), &before), 0);
  QFile file(in);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // ReadWrite opens without truncating, so the write starts at offset 0 and covers exactly the old
  // length.
  ASSERT_TRUE(file.write(QByteArray(file.size(), 'x')));
  // Closing flushes the buffered bytes; a flush after the times are put back would change the
  // modification time again.
  file.close();
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(in).constData(), times, 0), 0);
  EXPECT_EQ(mergePage(1), QStringLiteral("Page 1"));
  EXPECT_EQ(mergePage(2), QStringLiteral("Page 2"));
  EXPECT_EQ(mergePage(3), QStringLiteral("Page 3"));
  // Changed (a new time): read again.
  testsupport::writeFile(in, testsupport::makePdf(3).replace("Page 2", "Next 2"));
  // Both texts are six bytes long, so the replacement leaves the byte offsets inside the PDF
  // right.
  EXPECT_EQ(mergePage(2), QStringLiteral("Next 2"));
}

TEST_F(Standin, ToolkitFaultSwitches) {
  {
    Faults faults("activepdf.load");
    EXPECT_FALSE(ActivePdfToolkit::load());
  }
  Faults faults("activepdf.crash");
  auto toolkit = ActivePdfToolkit::load();
  ASSERT_TRUE(toolkit);
  toolkit->openOutputFile(dir.filePath(QStringLiteral("out.pdf")));
  // Page 1 of a one-page file is a valid range, so the exception comes from the switch and not
  // from the page number.
  EXPECT_THROW(toolkit->mergeFile(source(1), 1, 1), platform::standin::AutomationError);
}

}  // namespace
