// Text changes of change requests against the stand-in process: ranges
// found by id and cell address with their old texts kept, a text that does
// not fit undone and warned, a preview that leaves the text as it was, a
// saved change with its numbered backup and activation file.
#include "indesign/CInDesign.h"
#include "indesign/ChangeSet.h"
#include "indesign/TextFrameChanges.h"

#include "InDesignFixture.h"
#include "app/CWException.h"
#include "model/xml/XmlAttributes.h"
#include "model/xml/XmlDocHandle.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libxml/parser.h>

#include <gtest/gtest.h>

using namespace indesign;

namespace {

// Each test starts with its own temporary folder, a fresh copy of the sample document and its own
// worker, so changes made by one test cannot reach the next. The helpers below read the live
// document through `document_`, or the parsed request through `request_`.
class ChangeRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(path(QStringLiteral("job")));
    QDir().mkpath(path(QStringLiteral("activate")));
    testsupport::writeFile(documentPath(), indesigntest::changeRequestDocument());
    InDesignEnvironment environment;
    environment.launch = indesigntest::testLaunch(dir_.path());
    worker_ = std::make_shared<CInDesign>(std::move(environment));
    // The list names en and de as languages. The layer "Text" is not in it and so belongs to no
    // language, which the preview test relies on when it checks which layers are switched.
    worker_->editSettings([](InDesignSettings& settings) { settings.languageIds = QStringLiteral(";en;de;"); });
    worker_->CreateInstance();
    document_ = worker_->getDocument(documentPath(), QStringLiteral("x.indd"), QStringLiteral("P1"), true);
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString documentPath() const { return path(QStringLiteral("job/x.indd")); }
  // The parsed tree belongs to `request_`. A second call frees the first tree, so a returned node
  // must not be used after the next call. Text that is not well-formed XML gives a null root.
  xmlNode* request(const QByteArray& xml) {
    request_.reset(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, 0));
    return xmlDocGetRootElement(request_.get());
  }
  // `frame` is an id, while `page` and `range` are positions counted from 1. Frame 61 on the page
  // with id 6 is therefore read as text(61, 1, 2).
  QString text(int frame, int range, int page = 1) const {
    return document_->document().pages().item(page).itemById(frame).textStyleRanges().item(range).contents().toString();
  }
  // Cells are counted from 1 within the only table of frame 52, so cell 2 is the one that starts
  // as "9,99".
  QString cellText(int cell) const {
    return document_->document().pages().item(1).itemById(52).tables().item(1).cells().item(cell).textStyleRanges().item(1).contents().toString();
  }
  QString orgText(const char* id) const {
    for (xmlNode* node = xmlDocGetRootElement(request_.get()); node;) {
      if (xmlStrcasecmp(node->name, BAD_CAST "text") == 0 && elementAttribute(node, "id") == QLatin1String(id)) {
        return elementAttribute(node, "orgtext").value_or(QStringLiteral("<none>"));
      }
      // Goes to the first child, else the next sibling, else the parent's next sibling. From the
      // last text of one textbox this leads to the following textbox. The step up covers one
      // level, so the walk ends after the last text of the last textbox.
      node = node->children ? node->children : node->next ? node->next : node->parent ? node->parent->next : nullptr;
    }
    return QStringLiteral("<no element>");
  }

  // Members are destroyed from the bottom up, so the request and the worker are gone before `dir_`
  // deletes the folder with the document and the socket.
  testsupport::ProgramFolder program_;
  QTemporaryDir dir_;
  std::shared_ptr<CInDesign> worker_;
  CInDesignDoc* document_ = nullptr;
  XmlDocHandle request_;
};

TEST_F(ChangeRequestTest, RangesAreFoundByIdAndCellAddressAndKeepTheirOldTexts) {
  document_->changeCount = 0;
  // The element names are written in mixed case on purpose, as lookup must not depend on it. The
  // address t:1_c:2 picks table 1, cell 2 of frame 52, and the id then counts the ranges inside
  // that cell.
  TextFrameChanges(*document_).changeTextBox(request(
      R"(<indesign vandrel_identity_id="P1" item_alias="x"><pages><PAGE id="5"><TEXTBOX id="51">)"
      R"(<text id="1" text="New_57353_head"/><text id="2"/><Text id="3" text="End"/></TEXTBOX>)"
      R"(<textbox id="52"><text id="1" parent="t:1_c:2" text="12,50"/></textbox></PAGE></pages></indesign>)"));
  // Three ranges of frame 51 and one cell. The text element without a text attribute counts as a
  // change too.
  EXPECT_EQ(document_->changeCount, 4);
  EXPECT_EQ(text(51, 1), QStringLiteral("New\thead"));
  EXPECT_EQ(text(51, 2), QStringLiteral(" "));  // no text: a single space
  EXPECT_EQ(text(51, 3), QStringLiteral("End"));
  EXPECT_EQ(cellText(2), QStringLiteral("12,50"));
  // The replaced text is written back into the request node itself, so it can be read from the
  // tree after the change.
  EXPECT_EQ(orgText("2"), QStringLiteral("Body"));
  ASSERT_EQ(document_->pages.size(), 1u);
  // The page is recorded by its position 1, not its id 5, and its name joins section "A" with page
  // name "1".
  EXPECT_EQ(document_->pages[0].pageNumber, 1);
  EXPECT_EQ(document_->pages[0].pageName, QStringLiteral("A1"));
  EXPECT_TRUE(document_->warnings.isEmpty()) << document_->warnings.toStdString();
}

// Frame 53 has room for 12 characters. The new text has 19 and "Tag" adds 3, so 22 do not fit and
// "Price" comes back. Frame 51 ends with 8 + 4 + 6 = 18 of 40. Frame 54 still overflows with 7 of
// 5, but it held 10 before, so its change stays.
TEST_F(ChangeRequestTest, ATextThatDoesNotFitIsUndoneAndWarned) {
  document_->changeCount = 0;
  document_->warnings.clear();
  TextFrameChanges(*document_).changeTextBox(request(
      R"(<indesign><page id="5"><textbox id="53"><text id="1" text="A much longer price"/></textbox>)"
      R"(<textbox id="51"><text id="2" text="Fits"/></textbox><textbox id="54"><text id="1" text="Hi"/></textbox>)"
      R"(</page></indesign>)"));
  EXPECT_EQ(text(53, 1), QStringLiteral("Price"));
  EXPECT_EQ(text(51, 2), QStringLiteral("Fits"));
  // A frame that overflowed before is not this change's fault.
  EXPECT_EQ(text(54, 1), QStringLiteral("Hi"));
  // The undone change is not counted, which leaves those in frames 51 and 54.
  EXPECT_EQ(document_->changeCount, 2);
  EXPECT_EQ(document_->warnings,
            QStringLiteral(" New text : A much longer price does not fit in textbox (with original text Price)"));
}

TEST_F(ChangeRequestTest, UnknownPagesAndMalformedCellAddressesFail) {
  const struct {
    QByteArray xml;
    const char* failure;
    // The value expected from failNow() on the exception: true for the missing page, false for a
    // missing frame or a malformed cell address.
    bool keep;
  } cases[] = {
      {R"(<indesign><page id="7"/></indesign>)", "Could not find page with id 7", true},
      {R"(<indesign><page id="5"><textbox id="99"/></page></indesign>)", "Could not find text frame with id 99", false},
      {R"(<indesign><page id="5"><textbox id="52"><text id="1" parent="c:1"/></textbox></page></indesign>)",
       "Malformed cell address c:1 in frame id 52", false},
      {R"(<indesign><page id="5"><textbox id="52"><text id="1" parent="t:0_c:1"/></textbox></page></indesign>)",
       "Malformed cell address t:0_c:1 in frame id 52", false},
  };
  for (const auto& test : cases) {
    try {
      TextFrameChanges(*document_).changeTextBox(request(test.xml));
      // Reached only when no exception came, so a request that is wrongly accepted fails the test
      // as well.
      ADD_FAILURE() << test.xml.toStdString();
    } catch (const CWException& e) {
      EXPECT_EQ(e.message(), QLatin1String(test.failure));
      EXPECT_EQ(e.failNow(), test.keep) << test.failure;
    }
  }
  // A text id past the ranges is InDesign's error.
  EXPECT_THROW(TextFrameChanges(*document_).changeTextBox(
                   request(R"(<indesign><page id="5"><textbox id="51"><text id="9" text="x"/></textbox></page></indesign>)")),
               InDesignError);
}

// A token stands for its number minus 57344, so 57353 becomes 9, the tab, and 57345 and 57375
// become 1 and 31. Two tokens in a row each need both of their underscores. 57344 and 57376 lie
// just outside the range at either end and are left as text.
TEST(TextChangeTokens, CharacterTokensBecomeCharacters) {
  EXPECT_EQ(decodeCharacterTokens(QStringLiteral("a_57353_b_57345__57375_")), QStringLiteral("a\tb") + QChar(1) + QChar(31));
  // Numbers outside the tokens stay as they are.
  EXPECT_EQ(decodeCharacterTokens(QStringLiteral("_57344_ _57376_ _12_")), QStringLiteral("_57344_ _57376_ _12_"));
}

TEST_F(ChangeRequestTest, APreviewLeavesTheTextAsItWas) {
  document_->previewPath = path(QStringLiteral("preview.jpg"));
  makeChanges(*document_,
              request(R"(<indesign zoom="150"><page id="6"><textbox id="61"><text id="1" text="Changed"/></textbox></page></indesign>)"),
              QStringLiteral("en"), path(QStringLiteral("activate")));
  EXPECT_TRUE(document_->errorText.isEmpty()) << document_->errorText.toStdString();
  const QByteArray jpeg = testsupport::readFile(document_->previewPath);
  // The length 5 is given because the marker ends in a zero byte, which a plain string comparison
  // would drop.
  ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF\xE0") && jpeg.mid(6, 5) == QByteArray("JFIF\0", 5));
  // Zoom 150: 108 dots per inch.
  EXPECT_EQ(jpeg[13], 1);
  // In a JFIF header byte 13 is the density unit, 1 for dots per inch, and bytes 14 and 15 hold
  // the horizontal density, high byte first. The casts keep a signed char from spreading its sign
  // into the sum.
  EXPECT_EQ((std::uint8_t(jpeg[14]) << 8) | std::uint8_t(jpeg[15]), 108);
  EXPECT_EQ(text(61, 1, 2), QStringLiteral("Page two"));
  // The old text is still noted in the request although the document itself was put back.
  EXPECT_EQ(orgText("1"), QStringLiteral("Page two"));
  // The language's layer is shown, the other language's hidden.
  EXPECT_TRUE(document_->document().layers().item(2).visible());
  EXPECT_FALSE(document_->document().layers().item(3).visible());
  EXPECT_TRUE(QDir(path(QStringLiteral("activate"))).isEmpty());
}

TEST_F(ChangeRequestTest, ASavedChangeKeepsABackupAndWritesTheActivationFile) {
  QDir().mkpath(path(QStringLiteral("job/.VandrelBackup")));
  // Number 002 is taken while 001 is free. The new backup must fill the gap rather than follow the
  // highest number.
  testsupport::writeFile(path(QStringLiteral("job/.VandrelBackup/x.indd.002")), "older");
  makeChanges(*document_,
              request(R"(<indesign savechange="1"><page id="6"><textbox id="61"><text id="1" text="Saved &amp; done"/></textbox></page></indesign>)"),
              {}, path(QStringLiteral("activate")));
  EXPECT_TRUE(document_->errorText.isEmpty()) << document_->errorText.toStdString();
  EXPECT_TRUE(document_->warnings.isEmpty()) << document_->warnings.toStdString();
  // The backup holds the file as it was before the change, byte for byte.
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("job/.VandrelBackup/x.indd.001"))), indesigntest::changeRequestDocument());
  // The parser turns the request's entity into a plain ampersand, and saving escapes it again.
  EXPECT_TRUE(testsupport::readFile(documentPath()).contains("Saved &amp; done"));
  const QStringList activations = QDir(path(QStringLiteral("activate"))).entryList(QDir::Files);
  ASSERT_EQ(activations.size(), 1);
  // The middle part of the name is not fixed here, so only its start and its ending are compared.
  EXPECT_TRUE(activations[0].startsWith(QLatin1String("x."))) << activations[0].toStdString();
  EXPECT_TRUE(activations[0].endsWith(QLatin1String(".xml")));
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("activate/")) + activations[0]),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vandrelactivate type=\"indesign\" name=\"x.indd\"  "
            "newitemcode=\"2:2,\" path=\"" + documentPath().toUtf8() + "\"/>");
  // A folder that is not there: the change stays saved, the server is told.
  writeActivation(*document_, path(QStringLiteral("missing")));
  EXPECT_TRUE(document_->warnings.startsWith(QLatin1String("Could not create activation file ") + path(QStringLiteral("missing/x."))));
  EXPECT_TRUE(document_->warnings.endsWith(QLatin1String(".xml, no pdf will be created"))) << document_->warnings.toStdString();
}

TEST(TextChangeTokens, CellAddressesNeedATableBeforeEachCell) {
  // Turns a parsed address into text, with a space after each step, so one comparison covers both
  // the kinds and the numbers. A refused address becomes "none".
  const auto steps = [](const char* address) {
    QString text;
    if (const auto parsed = parseCellAddress(QLatin1String(address))) {
      for (const CellAddressStep& step : *parsed) text += QStringLiteral("%1%2 ").arg(QLatin1Char(step.kind)).arg(step.number);
    } else {
      text = QStringLiteral("none");
    }
    return text;
  };
  EXPECT_EQ(steps("t:1_c:2"), QStringLiteral("t1 c2 "));
  // A nested address: table 2, its cell 1, table 1 inside that cell, then cell 3.
  EXPECT_EQ(steps("t:2_c:1_t:1_c:3"), QStringLiteral("t2 c1 t1 c3 "));
  // Each entry breaks one rule: empty, a cell without a table, a table without a cell, zero, a
  // negative number, a missing colon, a number that is none, an empty step, an unknown kind.
  for (const char* malformed : {"", "c:1", "t:1", "t:0_c:1", "t:1_c:-2", "t1_c:1", "t:1_c:x", "t:1__c:1", "x:1_c:1"}) {
    EXPECT_EQ(steps(malformed), QStringLiteral("none")) << malformed;
  }
}

// The next number is the lowest free one: 005 and 001 give 2, not 6. Files of another name, or
// with an ending that is no number, do not count.
TEST(ChangeSetNumbers, BackupNumbersAndPreviewResolutions) {
  const struct {
    QStringList backups;
    int next;
  } backups[] = {{{}, 1},
                 {{QStringLiteral("x.indd.001"), QStringLiteral("x.indd.002")}, 3},
                 {{QStringLiteral("x.indd.005"), QStringLiteral("x.indd.001")}, 2},
                 {{QStringLiteral("x.indd.001"), QStringLiteral("x.indd.003"), QStringLiteral("x.indd.002")}, 4},
                 {{QStringLiteral("y.indd.001"), QStringLiteral("x.indd.bak")}, 1}};
  for (const auto& test : backups) {
    QTemporaryDir folder;
    for (const QString& name : test.backups) testsupport::writeFile(folder.filePath(name), "b");
    EXPECT_EQ(nextBackupNumber(folder.path(), QStringLiteral("x.indd")), test.next) << test.backups.join(',').toStdString();
  }
  // The resolution is 72 times the zoom divided by 100, so 150 gives 108, and zoom 1, which is
  // 0.72, comes out as 1. An empty zoom, 0 and 1000 fall back to 72.
  for (const auto& [zoom, dpi] : {std::pair{"0", 72}, {"1000", 72}, {"150", 108}, {"", 72}, {"1", 1}}) {
    EXPECT_EQ(previewResolution(QLatin1String(zoom)), dpi) << zoom;
  }
}

}  // namespace
