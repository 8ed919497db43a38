// The Create XML convert type on real files: Fix XML (re-saved or
// transformed) and Split XML against golden files.
#include "convert/types/CreateXml.h"

#include "actions/StyleSheet.h"
#include "app/CWException.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using convert::CreateXmlJob;
using testsupport::readFile;
using testsupport::writeFile;

// Feeds small XML documents to convertToXML and compares the written files byte for byte, and
// checks the naming functions on their own. The fixture's job() writes the input to work/ in a
// temporary home and returns a job aimed at out/, which a test then completes with a style sheet
// or an element name. The returned list of written paths is checked along with the files, in
// order. Error cases catch CWException and look at its text and at failNow().
QString fixtures() { return testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures"); }

// Gives each test its own home folder, so files of one test cannot satisfy another.
class CreateXml : public testing::Test {
 protected:
  CreateXmlJob job(const QString& name, const QByteArray& content, int type) const {
    writeFile(home_.file(QStringLiteral("work/") + name), content);
    CreateXmlJob j;
    j.sourcePath = home_.file(QStringLiteral("work/") + name);
    // The folder differs from the one where the content lies, so a conversion that opened the file
    // by folder and name instead of sourcePath would fail.
    j.fileFolder = QStringLiteral("/hot/In/");
    j.fileName = name;
    j.destinationFolder = out();
    // 0 re-saves or transforms the whole document and 1 splits it.
    j.xmlType = type;
    return j;
  }
  QString out() const { return home_.file(QStringLiteral("out/")); }
  // The destination has to exist beforehand: a missing one makes the conversion fail, as the last
  // test shows.
  void SetUp() override { QDir().mkpath(out()); }

  testsupport::ProgramFolder home_;
};

// The suite has a name of its own because GoogleTest does not allow TEST and TEST_F with a fixture
// class to share one.
TEST(CreateXmlNames, TheNameIsCutAtItsOwnLastDot) {
  EXPECT_EQ(convert::fixXmlOutputName(QStringLiteral("/out/"), QStringLiteral("orders.xml")), QStringLiteral("/out/orders.XML"));
  EXPECT_EQ(convert::fixXmlOutputName(QStringLiteral("/out/"), QStringLiteral("report")), QStringLiteral("/out/report.XML"));
  // The dot in the folder must not count as the start of an extension when the file name has none.
  EXPECT_EQ(convert::fixXmlOutputName(QStringLiteral("/out.d/"), QStringLiteral("report")), QStringLiteral("/out.d/report.XML"));
  // Only the last extension goes, and the part number is filled up to three digits: a.b.xml and 12
  // give a.b_012.XML.
  EXPECT_EQ(convert::splitXmlOutputName(QStringLiteral("/out/"), QStringLiteral("a.b.xml"), 12),
            QStringLiteral("/out/a.b_012.XML"));
}

TEST_F(CreateXml, FixXmlResavesAnAnsiFileAsUtf8) {
  // The byte F8 followed by "r" is not valid UTF-8 and no encoding is declared, so the text has to
  // be taken as ANSI. It comes back as C3 B8, the UTF-8 form of the same letter.
  const QStringList written = convert::convertToXML(job(QStringLiteral("orders.xml"), "<a>S\xF8ren</a>", 0));
  ASSERT_EQ(written, QStringList{out() + QStringLiteral("orders.XML")});
  EXPECT_EQ(readFile(written[0]), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>S\xC3\xB8ren</a>\n"));
}

TEST_F(CreateXml, FixXmlWithStylingWritesTheTransformationsText) {
  const QString sheetPath = home_.file(QStringLiteral("text.xsl"));
  writeFile(sheetPath,
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:output method=\"text\" encoding=\"UTF-8\"/><xsl:template match=\"/\">Name: <xsl:value-of select=\"a\"/>"
            "</xsl:template></xsl:stylesheet>");
  const auto sheet = actions::StyleSheet::load(sheetPath);
  CreateXmlJob j = job(QStringLiteral("report"), "<a>\xC3\xB8</a>", 0);
  j.enableStyling = true;
  // The job holds a plain pointer, so the loaded sheet must live until the conversion has ended.
  j.styleSheet = sheet.get();
  ASSERT_EQ(convert::convertToXML(j), QStringList{out() + QStringLiteral("report.XML")});
  // With text output the file is the bare result: no XML declaration and no line feed at the end,
  // unlike the re-saved document above.
  EXPECT_EQ(readFile(out() + QStringLiteral("report.XML")), QByteArray("Name: \xC3\xB8"));
}

TEST_F(CreateXml, FixXmlWithStylingButNoSheetIsError142) {
  CreateXmlJob j = job(QStringLiteral("a.xml"), "<a/>", 0);
  // styleSheet is left unset on purpose; styling must then fail and not fall back to re-saving.
  j.enableStyling = true;
  try {
    convert::convertToXML(j);
    FAIL();
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Error 142: Could not put XML in processor"));
    EXPECT_TRUE(e.failNow());
  }
}

TEST_F(CreateXml, SplitXmlWritesOnePartPerElementEqualToTheGoldenFiles) {
  CreateXmlJob j = job(QStringLiteral("orders.xml"), readFile(fixtures() + QStringLiteral("/orders.xml")), 1);
  j.elementName = QStringLiteral("order");
  const QStringList written = convert::convertToXML(j);
  ASSERT_EQ(written.size(), 3);
  for (int part = 1; part <= 3; ++part) {
    // Part numbers start at 1 while the list starts at 0, hence the index part - 1 below.
    const QString name = QStringLiteral("orders_%1.XML").arg(part, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(written[part - 1], out() + name);
    EXPECT_EQ(readFile(out() + name), readFile(fixtures() + QStringLiteral("/") + name)) << name.toStdString();
  }
}

TEST_F(CreateXml, SplitXmlOfANestedElementDropsItWithItsOuterElement) {
  CreateXmlJob j = job(QStringLiteral("n.xml"), "<r><s>1<s>2</s></s><s>3</s></r>", 1);
  j.elementName = QStringLiteral("s");
  // There are three matching elements in document order: the outer one, the one inside it and the
  // last. Part n keeps the nth and drops the other two.
  ASSERT_EQ(convert::convertToXML(j).size(), 3);
  const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  EXPECT_EQ(readFile(out() + QStringLiteral("n_001.XML")), declaration + "<r><s>1</s></r>\n");
  // Part 2 should keep the inner element, but the outer one is dropped as a non-match and takes it
  // along, so the root is left empty. The part is written all the same and keeps its number.
  EXPECT_EQ(readFile(out() + QStringLiteral("n_002.XML")), declaration + "<r></r>\n");
  EXPECT_EQ(readFile(out() + QStringLiteral("n_003.XML")), declaration + "<r><s>3</s></r>\n");
}

TEST_F(CreateXml, NothingToSplitAndUnknownTypesWriteNothing) {
  CreateXmlJob j = job(QStringLiteral("n.xml"), "<r><s/></r>", 1);
  j.elementName = QStringLiteral("missing");
  // Finding no match is no error: the list is empty and no file appears.
  EXPECT_TRUE(convert::convertToXML(j).isEmpty());
  j.xmlType = 2;
  EXPECT_TRUE(convert::convertToXML(j).isEmpty());
  // Checked after both runs, so neither may have left a file behind.
  EXPECT_TRUE(QDir(out()).isEmpty());
}

TEST_F(CreateXml, AnUnwritableDestinationFailsTheFile) {
  CreateXmlJob j = job(QStringLiteral("n.xml"), "<r><s/></r>", 1);
  j.elementName = QStringLiteral("s");
  // This folder is never created, so the first part cannot be saved. The message names that part's
  // full path.
  j.destinationFolder = home_.file(QStringLiteral("missing/"));
  try {
    convert::convertToXML(j);
    FAIL();
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Could not save XML to ") + j.destinationFolder + QStringLiteral("n_001.XML"));
    EXPECT_TRUE(e.failNow());
  }
}

}  // namespace
