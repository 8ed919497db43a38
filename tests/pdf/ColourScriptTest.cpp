// The colour classes of documents and the "startrun" script that only files
// with spot colours get.
// qpdf itself reads the script back (its headers want this choice made).
#define POINTERHOLDER_TRANSITION 4

#include "pdf/ColourScript.h"
#include "pdf/PdfWriter.h"

#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace pdf;
using testsupport::PdfPage;

namespace {

const QByteArray tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>";

// The content fills a rectangle without selecting a colour space, so what the page's class depends
// on is the resources passed in.
PdfPage withResources(const QByteArray& resources) { return PdfPage{200, 200, 0, "0 0 10 10 re f", resources}; }

// The /JS text of the document-level script `name`; empty when absent.
QByteArray documentScript(const QString& path, const char* name) {
  QPDF qpdf;
  qpdf.processFile(path.toStdString().c_str());
  auto tree = qpdf.getRoot().getKey("/Names").getKey("/JavaScript");
  // A missing name tree ends here, before the helper is built on something that is not a
  // dictionary.
  if (!tree.isDictionary()) return {};
  QPDFObjectHandle action;
  if (!QPDFNameTreeObjectHelper(tree, qpdf).findObject(name, action)) return {};
  // The bytes are copied out because the handles belong to the local QPDF. A /JS held as a stream
  // would not be read this way.
  return QByteArray::fromStdString(action.getKey("/JS").getStringValue());
}

// Class 2 needs a named Separation, class 1 is CMYK without one, and 0 is the rest. Separation All
// and None stay at 0 even though their alternate space is DeviceCMYK, while DeviceN with a Gold
// component counts as 1. Where CMYK and a spot colour meet, the higher class wins, and a colour
// space found inside a shading counts too.
TEST(ColourScript, ColourSpacesFallIntoThreeClasses) {
  const struct {
    const char* name;
    QByteArray resources;
    int expected;
  } cases[] = {
      {"none", "", 0},
      {"rgb and grey", "/ColorSpace << /A /DeviceRGB /B /DeviceGray /C [/CalRGB << /WhitePoint [1 1 1] >>] >>", 0},
      {"indexed rgb", "/ColorSpace << /A [/Indexed /DeviceRGB 1 <000000FFFFFF>] >>", 0},
      {"indexed cmyk", "/ColorSpace << /A [/Indexed /DeviceCMYK 1 <0000000000000000>] >>", 1},
      {"devicen on cmyk", "/ColorSpace << /A [/DeviceN [/Cyan /Gold] /DeviceCMYK " + tint + "] >>", 1},
      {"separation All", "/ColorSpace << /A [/Separation /All /DeviceCMYK " + tint + "] >>", 0},
      {"separation None", "/ColorSpace << /A [/Separation /None /DeviceCMYK " + tint + "] >>", 0},
      {"spot colour", "/ColorSpace << /A [/Indexed /DeviceCMYK 1 <0000000000000000>] /B [/Separation /Gold /DeviceCMYK " +
                          tint + "] >>",
       2},
      {"spot colour of a shading",
       "/Shading << /S << /ShadingType 2 /ColorSpace [/Separation /Gold /DeviceCMYK " + tint +
           "] /Coords [0 0 1 0] /Function " + tint + " >> >>",
       2},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    testsupport::writeFile(path, testsupport::makePdf({withResources(c.resources)}));
    // Each case overwrites the same in.pdf, so the case name is what tells failures apart.
    EXPECT_EQ(int(colourClass(PdfDocument::open(path))), c.expected) << c.name;
  }
}

TEST(ColourScript, OnlyFilesWithSpotColoursGetTheScript) {
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
  const QString spot = dir.filePath(QStringLiteral("spot.pdf"));
  testsupport::writeFile(plain, testsupport::makePdf(2));
  testsupport::PdfFixtureOptions options;
  // In a PDF name #20 stands for a space, so the parsed colour name contains spaces.
  options.spotColour = "PANTONE#20185#20C";
  testsupport::writeFile(spot, testsupport::makePdf(2, options));
  const QString plainOut = dir.filePath(QStringLiteral("plain-out.pdf"));
  const QString spotOut = dir.filePath(QStringLiteral("spot-out.pdf"));
  // The return value is the colour class. For class 0 no output file is created, not even a plain
  // copy of the input.
  EXPECT_EQ(addColorConvertScript(plain, plainOut), 0);
  EXPECT_FALSE(QFile::exists(plainOut));
  EXPECT_EQ(addColorConvertScript(spot, spotOut), 2);
  const QByteArray script = documentScript(spotOut, "startrun");
  EXPECT_EQ(script, colourConvertScript());
  // The comparison above holds for whatever text the function returns, so these literals pin its
  // start, its end and the profile line.
  EXPECT_TRUE(script.startsWith("var jsObj=this;\nvar toCMYK = jsObj.getColorConvertAction();\n"));
  EXPECT_TRUE(script.endsWith("jsObj.colorConvertPage(0,[toCMYK],[]);\ntoCMYK=null;\n"));
  EXPECT_TRUE(script.contains("toCMYK.convertProfile = \"Photoshop 5 Default CMYK\";\n"));
  EXPECT_EQ(PdfDocument::open(spotOut).pageCount(), 2);
  // Without an output path only the class is told.
  EXPECT_EQ(addColorConvertScript(spot, QString()), 2);
}

TEST(ColourScript, AScriptOfTheSameNameIsReplacedAndOthersStay) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  testsupport::writeFile(path, testsupport::makePdf(1));
  auto document = PdfDocument::open(path);
  addDocumentJavaScript(document, QStringLiteral("other"), "app.alert(1);");
  // The second "startrun" must take the place of the first, while "other", added before both, must
  // survive the replacement. Both are checked in the written file, not in the open document.
  addDocumentJavaScript(document, QStringLiteral("startrun"), "first");
  addDocumentJavaScript(document, QStringLiteral("startrun"), "second");
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  writeDocument(document, out);
  EXPECT_EQ(documentScript(out, "startrun"), "second");
  EXPECT_EQ(documentScript(out, "other"), "app.alert(1);");
}

}  // namespace
