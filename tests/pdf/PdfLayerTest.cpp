/*
 * Runs opening, splitting, merging and encrypting of PDFs on real files in a temporary folder.
 * Inputs come from makePdf, go through PdfDocument, PdfWriter or the file functions, and the
 * results are read back with PdfDocument, with qpdf and as page text, so the code under test is
 * not its own only judge. Refusals are told apart by the ErrorKind of the PdfError thrown. Two
 * free helpers work as a pair: one builds a PDF with a version, restrictions and metadata, the
 * other checks that an output still has them. The qpdf program must be there to run.
 */
#include "pdf/PdfDocument.h"
#include "pdf/PdfWriter.h"

#include "support/ChildProcess.h"
#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace pdf;
using testsupport::makePdf;

namespace {

// Each test gets a new instance, and so an empty folder and an empty warning list. The folder is
// deleted with the instance.
class PdfLayerTest : public ::testing::Test {
 protected:
  // Returns the full path, so a call can stand directly inside PdfDocument::open or a list of
  // files to merge.
  QString write(const QString& name, const QByteArray& bytes) {
    const auto path = dir.filePath(name);
    testsupport::writeFile(path, bytes);
    return path;
  }
  // The sink holds a pointer to the fixture and appends to its list, so it must not be called
  // after the test has ended.
  WarningSink collect() {
    return [this](const QString& w) { warnings << w; };
  }
  QTemporaryDir dir;
  QStringList warnings;
};

TEST_F(PdfLayerTest, OpensAndReadsPageCountAndBoxes) {
  testsupport::PdfFixtureOptions inherited;
  inherited.inheritMediaBox = true;
  inherited.cropBox = true;
  inherited.width = 300;
  inherited.height = 400;
  const auto doc = PdfDocument::open(write("a.pdf", makePdf(3, inherited)), collect());
  EXPECT_EQ(doc.pageCount(), 3);
  EXPECT_EQ(doc.pageBox(2), (Box{0, 0, 300, 400}));
  // The fixture's crop box lies 10 points inside the media box on each side: 300 - 10 = 290 and
  // 400 - 10 = 390.
  EXPECT_EQ(doc.pageBox(3, BoxKind::crop), (Box{10, 10, 290, 390}));
  // Trim falls back to the crop box.
  EXPECT_EQ(doc.pageBox(1, BoxKind::trim), (Box{10, 10, 290, 390}));
  EXPECT_EQ(doc.pageRotation(1), 0);
  EXPECT_FALSE(doc.isEncrypted());
  EXPECT_TRUE(warnings.isEmpty());
  try {
    // Pages count from 1, so 4 is the first number past the end of a three-page file.
    doc.pageBox(4);
    FAIL() << "page 4 of 3";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::pageOutOfRange);
  }
}

TEST_F(PdfLayerTest, RepairsABrokenCrossReferenceTableWithAWarning) {
  testsupport::PdfFixtureOptions broken;
  broken.brokenXref = true;
  const auto doc = PdfDocument::open(write("broken.pdf", makePdf(2, broken)), collect());
  EXPECT_EQ(doc.pageCount(), 2);
  // A repair must not pass silently. The sound file in the test above gives no warning at all.
  EXPECT_FALSE(warnings.isEmpty());
}

// make builds the input when its case is run and returns the path to open. It is given the test's
// folder.
struct BadInput {
  const char* name;
  std::function<QString(const QString& folder)> make;
  ErrorKind kind;
};

TEST_F(PdfLayerTest, RefusesBadInputWithItsKind) {
  const QByteArray whole = makePdf(4);
  // The FIFO has no writer, so a plain blocking open for reading would hang the test instead of
  // failing. The truncated case keeps the first 60 bytes and must be reported as damaged, not as
  // something other than a PDF.
  const std::vector<BadInput> cases{
      {"missing", [](const QString& f) { return f + "/none.pdf"; }, ErrorKind::openFailed},
      {"empty", [&](const QString&) { return write("empty.pdf", {}); }, ErrorKind::notPdf},
      {"text", [&](const QString&) { return write("text.pdf", "Just some words, no PDF\n"); }, ErrorKind::notPdf},
      {"truncated", [&](const QString&) { return write("cut.pdf", whole.left(60)); }, ErrorKind::damaged},
      {"folder", [&](const QString& f) { QDir(f).mkdir("sub.pdf"); return f + "/sub.pdf"; }, ErrorKind::openFailed},
      {"fifo", [&](const QString& f) { ::mkfifo(QFile::encodeName(f + "/pipe.pdf").constData(), 0600); return f + "/pipe.pdf"; },
       ErrorKind::openFailed},
      {"symlink", [&](const QString& f) {
         // The link leads to a whole, readable PDF, so it is the link itself that must be refused.
         const auto target = write("real.pdf", whole);
         QFile::link(target, f + "/link.pdf");
         return f + "/link.pdf";
       }, ErrorKind::openFailed},
  };
  for (const auto& c : cases) {
    try {
      PdfDocument::open(c.make(dir.path()), collect());
      // ADD_FAILURE does not leave the function as FAIL would, so the remaining cases still run.
      ADD_FAILURE() << c.name << " opened";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
    }
  }
}

TEST_F(PdfLayerTest, WritesEachPageAsAFileOfItsOwn) {
  testsupport::PdfFixtureOptions inherited;
  inherited.inheritMediaBox = true;
  const auto doc = PdfDocument::open(write("in.pdf", makePdf(3, inherited)));
  for (int page = 1; page <= 3; ++page) {
    // A new writer for each round keeps the pages of earlier rounds out. Each output has its page
    // as number 1, while the text still carries the number from the source.
    PdfWriter writer;
    writer.appendPage(doc, page);
    const auto out = dir.filePath(QStringLiteral("p%1.pdf").arg(page));
    writer.write(out);
    EXPECT_EQ(testsupport::qpdfCheckFailure(out), QString());
    EXPECT_EQ(testsupport::pdfPageText(out, 1), QStringLiteral("Page %1").arg(page));
    // The inherited MediaBox went with the page.
    EXPECT_EQ(PdfDocument::open(out).pageBox(1), (Box{0, 0, 595, 842}));
  }
  EXPECT_EQ(testsupport::filesIn(dir.path()), (QStringList{"in.pdf", "p1.pdf", "p2.pdf", "p3.pdf"}));
}

TEST_F(PdfLayerTest, MergesFilesInOrder) {
  const auto a = write("a.pdf", makePdf(2));
  const auto b = write("b.pdf", makePdf(1));
  const auto out = dir.filePath("merged.pdf");
  // The same input may be named twice: 2 + 1 + 2 pages give 5.
  mergeFiles({a, b, a}, out);
  EXPECT_EQ(testsupport::qpdfCheckFailure(out), QString());
  const auto merged = PdfDocument::open(out);
  ASSERT_EQ(merged.pageCount(), 5);
  const QStringList expected{"Page 1", "Page 2", "Page 1", "Page 1", "Page 2"};
  for (int page = 1; page <= 5; ++page) EXPECT_EQ(testsupport::pdfPageText(out, page), expected[page - 1]);
}

TEST_F(PdfLayerTest, EncryptsWithPasswordsAndPermissions) {
  const auto in = write("plain.pdf", makePdf(2));
  const auto out = dir.filePath("locked.pdf");
  // Only copying and printing are switched off. Annotations keep the default, which the last check
  // expects to be allowed.
  Permissions allowed;
  allowed.copy = false;
  allowed.print = false;
  encryptFile(in, out, Encryption{"user", "owner", allowed});
  try {
    PdfDocument::open(out);
    FAIL() << "opened without the password";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::passwordRequired);
  }
  // The empty second argument stands for no warning sink, to reach the password parameter.
  const auto opened = PdfDocument::open(out, {}, "user");
  EXPECT_EQ(opened.pageCount(), 2);
  EXPECT_TRUE(opened.isEncrypted());
  const auto shown = testsupport::runProgram("qpdf", {"--show-encryption", "--password=user", out});
  const auto text = QString::fromUtf8(shown.output);
  // These are qpdf's own phrases, so a change in its wording would fail the test too.
  EXPECT_TRUE(text.contains("extract for any purpose: not allowed")) << text.toStdString();
  EXPECT_TRUE(text.contains("print low resolution: not allowed")) << text.toStdString();
  EXPECT_TRUE(text.contains("modify annotations: allowed")) << text.toStdString();
}

// A PDF that promises things of its readers: version 2.0, printing denied
// by its owner (no user password), PDF/A metadata and an output intent.
QString promisingPdf(const QString& folder) {
  QByteArray pdf = makePdf(3);
  // The metadata stream is the object after the last one.
  const qsizetype sizeAt = pdf.lastIndexOf("/Size ") + 6;
  // /Size is one more than the highest object number, so it is the next free number. With /Size 9
  // the metadata becomes object 9 and /Size becomes 10.
  const int number = pdf.mid(sizeAt, pdf.indexOf(' ', sizeAt) - sizeAt).trimmed().toInt();
  // This comes before the edits below, because they insert bytes ahead of the trailer and would
  // make sizeAt point elsewhere.
  pdf.replace(sizeAt, QByteArray::number(number).size(), QByteArray::number(number + 1));
  // The text must match the fixture's catalogue exactly. Otherwise nothing is replaced, and the
  // later search for the metadata fails.
  pdf.replace("<< /Type /Catalog /Pages 2 0 R >>",
              "<< /Type /Catalog /Pages 2 0 R /Metadata " + QByteArray::number(number) +
                  " 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier "
                  "(sRGB IEC61966-2.1) >>] >>");
  const QByteArray xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-"
                         "syntax-ns#\"><rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
                         "pdfaid:part=\"2\" pdfaid:conformance=\"B\"/></rdf:RDF></x:xmpmeta>";
  const QByteArray metadata = QByteArray::number(number) + " 0 obj\n<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(xmp.size()) +
                              " >>\nstream\n" + xmp + "\nendstream\nendobj\n";
  // The leading newline in the search keeps it from matching inside startxref, and + 1 leaves that
  // newline before the new object. The inserted bytes move the table away from its recorded
  // offset, hence the repair by qpdf.
  pdf.insert(pdf.lastIndexOf("\nxref") + 1, metadata);
  const QString broken = folder + QStringLiteral("/broken.pdf");
  testsupport::writeFile(broken, pdf);
  const QString repaired = folder + QStringLiteral("/repaired.pdf");
  // The cross-reference table is made again (exit 3: warnings).
  const auto repair = testsupport::runProgram("qpdf", {"--force-version=2.0", broken, repaired});
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns a QString.
  EXPECT_TRUE(repair.exitCode == 0 || repair.exitCode == 3) << repair.errors.toStdString();
  const QString locked = folder + QStringLiteral("/promising.pdf");
  const auto encrypt =
      testsupport::runProgram("qpdf", {"--encrypt", "", "owner", "256", "--print=none", "--", repaired, locked});
  EXPECT_EQ(encrypt.exitCode, 0) << encrypt.errors.toStdString();
  return locked;
}

// The output's header, encryption and catalogue as qpdf shows them.
void expectPromisesKept(const QString& out) {
  EXPECT_TRUE(testsupport::readFile(out).startsWith("%PDF-2.0")) << testsupport::readFile(out).left(9).toStdString();
  const auto shown = testsupport::runProgram("qpdf", {"--show-encryption", out});
  EXPECT_TRUE(shown.output.contains("print low resolution: not allowed")) << shown.output.toStdString();
  EXPECT_TRUE(shown.output.contains("modify annotations: allowed")) << shown.output.toStdString();
  // Decrypted and without compressed streams or object streams, the file shows the searched words
  // as plain bytes.
  const auto plain =
      testsupport::runProgram("qpdf", {"--qdf", "--object-streams=disable", "--decrypt", out, "-"});
  EXPECT_TRUE(plain.output.contains("pdfaid:part=\"2\"")) << out.toStdString();
  EXPECT_TRUE(plain.output.contains("/OutputIntents")) << out.toStdString();
  EXPECT_TRUE(plain.output.contains("/GTS_PDFA1")) << out.toStdString();
}

TEST_F(PdfLayerTest, SplitAndMergedPagesKeepTheVersionEncryptionAndMetadataOfTheirInput) {
  const QString promising = promisingPdf(dir.path());
  // The user password is empty, so the file opens without one although it is encrypted.
  const auto source = PdfDocument::open(promising);
  ASSERT_TRUE(source.isEncrypted());
  PdfWriter page;
  page.appendPage(source, 2);
  const QString single = dir.filePath("page2.pdf");
  page.write(single);
  EXPECT_EQ(testsupport::pdfPageText(single, 1), QStringLiteral("Page 2"));
  expectPromisesKept(single);
  // A merge keeps its first input's; the version is the highest of all.
  const QString merged = dir.filePath("merged.pdf");
  mergeFiles({promising, write("plain.pdf", makePdf(1))}, merged);
  EXPECT_EQ(PdfDocument::open(merged).pageCount(), 4);
  expectPromisesKept(merged);
  const QString later = dir.filePath("later.pdf");
  mergeFiles({write("plain.pdf", makePdf(1)), promising}, later);
  EXPECT_TRUE(testsupport::readFile(later).startsWith("%PDF-2.0"));
  // With the plain file first there are no restrictions to keep, so the printing ban of the second
  // input must not appear.
  EXPECT_FALSE(testsupport::runProgram("qpdf", {"--show-encryption", later}).output.contains("not allowed"));
}

TEST_F(PdfLayerTest, APdfThatNeedsItsUserPasswordIsToldFromADamagedOne) {
  const auto plain = write("plain.pdf", makePdf(1));
  const auto locked = dir.filePath("locked.pdf");
  encryptFile(plain, locked, Encryption{"user", "owner", {}});
  const auto ownerOnly = dir.filePath("owner.pdf");
  encryptFile(plain, ownerOnly, Encryption{"", "owner", {}});
  EXPECT_TRUE(needsPassword(locked));
  // An empty user password opens the file, so an owner password alone does not count as needing
  // one.
  EXPECT_FALSE(needsPassword(ownerOnly));
  EXPECT_FALSE(needsPassword(plain));
  // A cut or missing file must give false, not an exception, which would fail the test.
  EXPECT_FALSE(needsPassword(write("cut.pdf", makePdf(1).left(200))));
  EXPECT_FALSE(needsPassword(dir.filePath("missing.pdf")));
}

TEST(PdfPermissions, PermissionValueRoundTrips) {
  for (std::uint32_t value : {0xFFFFFFFCu, 0xFFFFF0C0u, 0xFFFFF0C4u, 0xFFFFFAECu}) {
    EXPECT_EQ(Permissions::fromPdfValue(value).pdfValue(), value) << std::hex << value;
  }
  // Bit value 4 allows printing and 0x800 allows high quality. 0xF0C0 has neither, and 0xF0C4 has
  // only the first, so print is true and printHighQuality is false.
  EXPECT_FALSE(Permissions::fromPdfValue(0xFFFFF0C0u).print);
  EXPECT_TRUE(Permissions::fromPdfValue(0xFFFFF0C4u).print);
  EXPECT_FALSE(Permissions::fromPdfValue(0xFFFFF0C4u).printHighQuality);
}

TEST_F(PdfLayerTest, AFailedWriteLeavesNoFile) {
  const auto doc = PdfDocument::open(write("in.pdf", makePdf(1)));
  PdfWriter writer;
  writer.appendPage(doc, 1);
  try {
    writer.write(dir.filePath("missing/out.pdf"));
    FAIL() << "wrote into a missing folder";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::writeFailed);
  }
  // Only the input may remain, so neither the target nor a partial file may show up in the
  // listing.
  EXPECT_EQ(testsupport::filesIn(dir.path()), QStringList{"in.pdf"});
}

}  // namespace
