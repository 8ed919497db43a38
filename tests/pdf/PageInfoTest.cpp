// Page count and size of a PDF; encryption with the original library's
// restriction mask and key-length code (RC4, 128 bits).
#include "pdf/PageInfo.h"
#include "pdf/PdfEncryption.h"

#include "support/ChildProcess.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pdf;
using testsupport::PdfPage;

namespace {

TEST(PageInfo, CountsPagesAndMeasuresTheLastAsShown) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  // The last page is 300 by 500 turned by 90 degrees, so it shows as 500 by 300. The first page
  // has another size, so measuring the wrong page or ignoring the rotation fails.
  testsupport::writeFile(path, testsupport::makePdf({PdfPage{200, 100, 0, {}, {}}, PdfPage{300, 500, 90, {}, {}}}));
  const PageInfo info = openForInfo(path);
  EXPECT_EQ(info.pageCount, 2);
  EXPECT_DOUBLE_EQ(info.pageWidth, 500);
  EXPECT_DOUBLE_EQ(info.pageHeight, 300);
  testsupport::writeFile(path, "not a PDF");
  EXPECT_THROW(openForInfo(path), PdfError);
}

// Page 3 stands twice in the tree, so the second is a copy; that copy's
// /Parent is a number, where qpdf looks for an inherited /Rotate.
constexpr char parentIsANumber[] = R"(%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> endobj
4 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 7 /CropBox [0 0 1 2] /MediaBox [0 0 200 300] >> endobj
trailer << /Root 1 0 R >>
)";

TEST(PageInfo, APageTreeQpdfCannotWalkIsADamagedPdf) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  testsupport::writeFile(path, parentIsANumber);
  // Just PdfError is caught, so an exception of another type escaping from openForInfo fails the
  // test too.
  try {
    openForInfo(path);
    FAIL() << "opened";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::damaged);
  }
}

TEST(RestrictionMask, ItsBitsDenyWhatThePermissionBitsAllow) {
  // 3900 is 4 + 8 + 16 + 32 + 256 + 512 + 1024 + 2048, one bit for each of the eight permissions.
  // Clearing them from 0xFFFFFFFC leaves 0xFFFFF0C0: the reserved high bits and bits 7 and 8 stay
  // set.
  const Permissions none = fromRestrictionMask(3900);
  EXPECT_EQ(none.pdfValue(), 0xFFFFF0C0u);
  EXPECT_FALSE(none.print || none.modify || none.copy || none.annotate || none.fillForms || none.accessibility ||
               none.assemble || none.printHighQuality);
  // A mask of 4 takes away printing and leaves copying, modifying and assembling allowed.
  const Permissions noPrint = fromRestrictionMask(4);
  EXPECT_FALSE(noPrint.print);
  EXPECT_TRUE(noPrint.copy && noPrint.modify && noPrint.assemble);
  // An empty mask denies nothing and must equal the default permissions.
  EXPECT_EQ(fromRestrictionMask(0).pdfValue(), Permissions{}.pdfValue());
}

TEST(RestrictionMask, Rc4With128BitsAndEverythingDenied) {
  QTemporaryDir dir;
  const QString in = dir.filePath(QStringLiteral("in.pdf"));
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  testsupport::writeFile(in, testsupport::makePdf(1));
  Encryption encryption;
  encryption.ownerPassword = "owner";
  encryption.allowed = fromRestrictionMask(3900);
  encryption.cipher = Cipher::rc4_128;
  encryptFile(in, out, encryption);
  // The qpdf command reads the result back as an independent check, so the test needs that program
  // installed.
  const auto shown = testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), out});
  const QByteArray text = shown.output;
  EXPECT_TRUE(text.contains("R = 3")) << text.toStdString();
  // qpdf prints the permissions as a signed 32-bit number: 0xFFFFF0C0 is 4294963392, and less 2^32
  // that is -3904.
  EXPECT_TRUE(text.contains("P = -3904")) << text.toStdString();
  const QByteArray json =
      testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=encrypt"), out})
          .output;
  EXPECT_TRUE(json.contains("\"bits\": 128,") && json.contains("\"method\": \"RC4\",")) << json.toStdString();
  // Accessibility has its own bit, 512, apart from the 16 for copying, so it is checked
  // separately.
  EXPECT_TRUE(text.contains("extract for accessibility: not allowed")) << text.toStdString();
  // The test sets an owner password and no user password, so the file must still open without one
  // being given.
  EXPECT_EQ(PdfDocument::open(out).pageCount(), 1);
}

}  // namespace
