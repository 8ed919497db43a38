// The extraction of a page into a Quorvane import document and the JPEG
// previews, against the stand-in: frames largest first, hidden layers,
// anchored pictures, tables, thread ends and the character tokens; previews
// turned by 0, 90, 180 and 270 degrees, and a turn that is refused.
#include "indesign/CInDesign.h"
#include "indesign/InDesignExtraction.h"
#include "indesign/InDesignPageNaming.h"
#include "indesign/LanguageLayer.h"
#include "indesign/InDesignTestLog.h"

#include "InDesignFixture.h"
#include "app/CWException.h"
#include "convert/image/ImageDecoders.h"
#include "model/files/File.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/xml/XmlAttributes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace indesigntest;

namespace {

QString extractionFixture(const char* name) {
  return testsupport::sourceDir() + QStringLiteral("/tests/indesign/fixtures/") + QLatin1String(name);
}

// The expected output is compared byte for byte, so any change in the spacing or attribute order
// of the import document shows up as a difference.
QByteArray extractionGolden(const char* name) {
  return testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/indesign/golden/") +
                               QLatin1String(name));
}

// Every test works on its own copy of the fixture document, opened by its own worker, so layers
// and page names can be changed freely. `document_` is a plain pointer that is not deleted here.
class InDesignExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(dir_.filePath(QStringLiteral("program")));
    documentPath_ = dir_.filePath(QStringLiteral("PRJ_12-13.indd"));
    ASSERT_TRUE(QFile::copy(extractionFixture("extract.indd"), documentPath_));
    // The environment has to be complete before it is moved into the worker, as the local object
    // must not be relied on afterwards.
    InDesignEnvironment environment;
    environment.launch = testLaunch(dir_.path());
    environment.programFontsFolder = dir_.filePath(QStringLiteral("program/"));
    environment.fontList = std::make_shared<CFontList>(QString(), dir_.filePath(QStringLiteral("program/")),
                                                       environment.programFontsFolder);
    worker_ = std::make_shared<CInDesign>(std::move(environment));
    worker_->CreateInstance();
    document_ = worker_->getDocument(documentPath_, QStringLiteral("PRJ_12-13.indd"), QStringLiteral("PRJ"), true);
  }

  testsupport::ProgramFolder program_;
  QTemporaryDir dir_;
  QString documentPath_;
  std::shared_ptr<CInDesign> worker_;
  CInDesignDoc* document_ = nullptr;
};

TEST_F(InDesignExtractionTest, PagesBecomeImportDocuments) {
  // The scope supplies the project part of the output, while the item alias is taken from the
  // document. That is why the alias is set anew before each page is written.
  ImportDocumentScope scope{QStringLiteral("http://quorvane.net/schemas/Quorvane_Import"), 7, QStringLiteral("PRJ")};
  document_->itemAlias = QStringLiteral("0012");
  EXPECT_EQ(toXML(*document_, 1, scope).toUtf8(), extractionGolden("PRJ_0012.XML"));
  // A page without text frames: an empty page element.
  document_->itemAlias = QStringLiteral("0013");
  EXPECT_EQ(toXML(*document_, 2, scope).toUtf8(), extractionGolden("PRJ_0013.XML"));
  // Names from outside cannot break the document.
  document_->itemAlias = QStringLiteral("a\"<b>");
  // The quote, the angle brackets and the ampersand must come out as entities, since these values
  // end up inside attributes. A group id of -1 is written out like any other number.
  scope.projectGroupId = -1;
  scope.projectCode = QStringLiteral("P&Q");
  const QString other = toXML(*document_, 2, scope);
  EXPECT_TRUE(
      other.contains(QStringLiteral("<project_group id=\"-1\"><projects><project "
                                    "vandrel_identity_id=\"P&amp;Q\"><items><item item_alias=\"a&quot;&lt;b&gt;\">")))
      << other.toStdString();
}

// Multi-language: the language the rule cuts from the file name shows its
// layer and hides the other language layers; the extraction then leaves the
// hidden layer's frames out. A language without a layer hides them all.
TEST_F(InDesignExtractionTest, TheFileNamesLanguageLayerIsShown) {
  // The languages must be known before namePages() runs, because only layers named in this list
  // are switched. The layer called Hidden is not one of them and keeps its state.
  worker_->editSettings([](InDesignSettings& settings) { settings.languageIds = QStringLiteral(";en;de;"); });
  PageNaming naming;
  naming.multiLanguage = true;
  // Characters 1 to 2 of "DE_12-13.indd" give "DE", which selects the layer "de", so the match
  // ignores case.
  naming.languageRule.readXML(XmlAttributeMap{{QStringLiteral("indlngidfrom"), QStringLiteral("1")},
                                              {QStringLiteral("indlngidto"), QStringLiteral("2")},
                                              {QStringLiteral("indlngidforward"), QStringLiteral("1")}});
  File file;
  file.name = QStringLiteral("DE_12-13.indd");
  file.itemCode = QStringLiteral("12-13");
  EXPECT_FALSE(namePages(*document_, naming, file));
  ASSERT_EQ(document_->pages.size(), 2u);
  // The item code 12-13 spans the two pages, so the second gets 13, padded to four digits.
  EXPECT_EQ(document_->pages[1].label, QStringLiteral("0013"));
  // Reads the layer anew on each call, so the same check works before and after a language switch.
  // Layers are counted from 1.
  const auto visible = [&](int layer) { return document_->document().layers().item(layer).visible(); };
  EXPECT_TRUE(visible(1));   // Text: no language
  EXPECT_FALSE(visible(2));  // Hidden: no language, left hidden
  EXPECT_FALSE(visible(3));  // en
  EXPECT_TRUE(visible(4));   // de
  // A project with page definitions numbers its pages plainly.
  ProjectType withPages;
  withPages.pagefrom = {1};
  withPages.pageto = {20};
  // The earlier pointer is kept and put back below because `withPages` is a local object destroyed
  // before `file`, which would otherwise be left pointing at it.
  ProjectType* const noPages = file.project;
  file.project = &withPages;
  namePages(*document_, naming, file);
  EXPECT_EQ(document_->pages[1].label, QStringLiteral("13"));
  // A code with a single number names the first page, and later pages count on from it: 7, then 8.
  file.itemCode = QStringLiteral("7");
  namePages(*document_, naming, file);
  EXPECT_EQ(document_->pages[1].label, QStringLiteral("8"));
  file.project = noPages;
  const ImportDocumentScope scope{QStringLiteral("urn:q"), -1, QStringLiteral("PRJ")};
  // Frame 14 is left out because its layer is hidden at this point.
  EXPECT_FALSE(toXML(*document_, 1, scope).contains(QStringLiteral("<textbox id=\"14\"")));

  // "fr" is neither in the language list nor a layer of the document. Both language layers are
  // hidden, and the Text layer is not touched.
  indesign::setLanguageLayer(*document_, QStringLiteral("fr"));
  EXPECT_FALSE(visible(3));
  EXPECT_FALSE(visible(4));
  EXPECT_TRUE(visible(1));
}

// The width and height are those of the finished JPEG after the turn. At 36 dpi a point is half a
// pixel, so 595.28 gives 297.64, rounded to 298, and 841.89 gives 420.945, rounded to 421. Turns
// of 90 and 270 swap the two.
struct PreviewCase {
  int rotation;
  int width;
  int height;
};

class InDesignPreviewTest : public InDesignExtractionTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(InDesignPreviewTest, PreviewsHaveThePagesSizeTurnedByTheRotation) {
  // The page list is filled by hand, so the previews do not depend on namePages(). The quote in
  // the name checks that such a page can be exported.
  document_->pages = {{1, QStringLiteral("0012"), QStringLiteral("A\"1")}};
  const QString jpeg = dir_.filePath(QStringLiteral("preview.jpg"));
  savePreviews(*document_, jpeg, 36, GetParam().rotation);
  const image::DecodeResult decoded = image::decodeJpeg(testsupport::readFile(jpeg), {});
  ASSERT_TRUE(decoded.image) << decoded.error.toStdString();
  EXPECT_EQ(decoded.image->width, GetParam().width);
  EXPECT_EQ(decoded.image->height, GetParam().height);
  // The export first goes to a file with "_org" in its name, and the turned picture is made from
  // it. Neither that file nor a partly written one may remain after success.
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("preview_org.jpg"))));
  EXPECT_EQ(testsupport::filesIn(dir_.path()).filter(QStringLiteral(".part")), QStringList());
}

// The page is 595.28 x 841.89 points: 298 x 421 pixels at 36 dpi.
INSTANTIATE_TEST_SUITE_P(Rotations, InDesignPreviewTest,
                         ::testing::Values(PreviewCase{0, 298, 421}, PreviewCase{90, 421, 298},
                                           PreviewCase{180, 298, 421}, PreviewCase{270, 421, 298}));

// The rotation is checked only once the page has been exported. The intermediate file therefore
// stays behind, and the file the caller asked for is never created.
TEST_F(InDesignExtractionTest, AnIllegalRotationThrowsAfterTheExport) {
  document_->pages = {{2, QStringLiteral("0013"), QStringLiteral("2")}};
  const QString jpeg = dir_.filePath(QStringLiteral("preview.jpg"));
  try {
    savePreviews(*document_, jpeg, 36, 45);
    // Returns from the test at once, so the file checks below run only after the expected
    // exception.
    FAIL() << "a rotation of 45 was taken";
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Illegal value of rotation parameter 45"));
  }
  EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("preview_org.jpg"))));
  EXPECT_FALSE(QFile::exists(jpeg));
}

TEST_F(InDesignExtractionTest, TestLogShowsWhatTheExtractionSees) {
  const QString log = dir_.filePath(QStringLiteral("extract.log"));
  const QString tested = dir_.filePath(QStringLiteral("tested.indd"));
  // A copy under another path makes the log function open a document of its own. Using
  // `documentPath_` would involve the document the fixture already has open.
  ASSERT_TRUE(QFile::copy(documentPath_, tested));
  ASSERT_TRUE(extractIndesignTest(*worker_, tested, log));
  const QString text = QString::fromUtf8(testsupport::readFile(log));
  // The pieces are looked up one by one, in no fixed order. They are cut around the parts that
  // differ between runs, such as the measured times. Missing line breaks, as before "Textframe
  // style 4/5", belong to the expected text.
  for (const char* line :
       {"Input indesign file : ", "Initializing indesign\nInitializing took ", "Document has 2 pages\n",
        "Page 1 has 5 pageitems page id 101 name A&quot; 1\ndispatch arg 1 Argument 1 must be a number 101 err "
        "80020005 dispid 42794944\ndispatch arg OK 2 dispid 42794944, ret 65",
        "\ndispatch arg 8 ", "\nProceesing pageitem 5/5\nPage 2 has 0 pageitems",
        "\nProceesing pageitem 1/5 item is a textframe id 11 x=\"20.00\" y=\"10.00\" width=\"595.28\" "
        "height=\"841.89\" endboxid=\"12\" Extracting  5 texts\n",
        "Textframe style 3/5 has 1 subitems x=\"20.00\" y=\"20.00\" width=\"280.00\" height=\"80.00\""
        "\n substyle 1/1 contenttype=1735553128Textframe style 4/5",
        "\ntext id=\"5\" index=\"34\" fontsize=\"12.00\" specialcharacter=\"8\"\n"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
  }
  // The tested document was closed; the fixture's own stays open.
  EXPECT_EQ(worker_->application().documents().count(), 1);
}

// A document that cannot be opened still makes the function return true. The failure is reported
// through the error text in the log, after the usual first line.
TEST_F(InDesignExtractionTest, TestLogOfADocumentThatCannotBeOpened) {
  const QString log = dir_.filePath(QStringLiteral("broken.log"));
  ASSERT_TRUE(extractIndesignTest(*worker_, dir_.filePath(QStringLiteral("missing.indd")), log));
  const QString text = QString::fromUtf8(testsupport::readFile(log));
  EXPECT_TRUE(text.startsWith(QStringLiteral("Input indesign file : "))) << text.toStdString();
  EXPECT_TRUE(
      text.contains(QStringLiteral("Opening document\n\nIndesign error : 80004005 error Cannot open the document ")))
      << text.toStdString();
}

}  // namespace
