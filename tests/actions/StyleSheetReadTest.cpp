// What a style sheet's document() may read: files inside the style sheet's
// folder and the input's folders, regular ones only; anything else stops the
// transformation, and a FIFO is never waited on.
#include "actions/StyleSheet.h"
#include "actions/XmlDocument.h"
#include "app/CWException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The literal "read:" tells a document() that quietly yields nothing from one that reads the file:
// the first would give "read:" alone. The address goes into a quoted XPath string unescaped, so it
// must hold no quotes, ampersands or angle brackets.
QByteArray readingSheet(const QString& uri) {
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
         "<xsl:output method=\"text\"/><xsl:template match=\"/\">read:<xsl:value-of select=\"document('" +
         uri.toUtf8() + "')/settings/@passwordc2\"/></xsl:template></xsl:stylesheet>";
}

TEST(StyleSheetRead, DocumentReadsOnlyRegularFilesInTheSheetsAndTheInputsFolders) {
  QTemporaryDir sheets, input, elsewhere;
  // The same content and owner-only permissions in each folder, so only the location can decide
  // whether a file is read.
  const auto secretIn = [](const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("settings.xml"));
    testsupport::writeFile(path, "<settings passwordc2=\"s3cr3t\"/>");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
  };
  const QString beside = secretIn(sheets.path());
  const QString inInput = secretIn(input.path());
  const QString outside = secretIn(elsewhere.path());
  // The link itself lies in an allowed folder and only its target is outside, so a check of the
  // path's text alone would let it through.
  const QString link = sheets.filePath(QStringLiteral("link.xml"));
  ASSERT_TRUE(QFile::link(outside, link));
  const QString fifo = sheets.filePath(QStringLiteral("fifo.xml"));
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The "led out" path starts with the style sheet's own folder and leaves it through "..", which
  // works because the temporary folders share a parent. It fails a check that merely compares the
  // beginning of the path.
  const struct {
    const char* name;
    QString uri;
    bool read;
  } cases[] = {
      {"beside the sheet, relative", QStringLiteral("settings.xml"), true},
      {"beside the sheet, absolute", beside, true},
      {"in the input's folder", inInput, true},
      {"as a file URL", QStringLiteral("file://") + inInput, true},
      {"elsewhere", outside, false},
      {"elsewhere as a file URL", QStringLiteral("file://") + outside, false},
      {"led out", sheets.path() + QStringLiteral("/../") + QDir(elsewhere.path()).dirName() + QStringLiteral("/settings.xml"),
       false},
      {"through a link", link, false},
      {"a FIFO", fifo, false},
  };
  actions::XmlParseError error;
  const actions::XmlDocumentPtr document = actions::parseXmlBytes("<order/>", error);
  ASSERT_TRUE(document);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString sheetPath = sheets.filePath(QStringLiteral("read.xsl"));
    // The sheet is rewritten in the same place for each case, because the relative "settings.xml"
    // must resolve against its folder.
    testsupport::writeFile(sheetPath, readingSheet(c.uri));
    const auto sheet = actions::StyleSheet::load(sheetPath);
    if (c.read) {
      // The document was parsed from bytes and brings no folder of its own; the input's folder
      // counts as allowed because it is passed here.
      EXPECT_EQ(sheet->transform(document.get(), nullptr, {input.path()}), QByteArray("read:s3cr3t"));
      continue;
    }
    try {
      const QByteArray output = sheet->transform(document.get(), nullptr, {input.path()});
      ADD_FAILURE() << "transformed: " << output.constData();
    } catch (const CWException& e) {
      // The transformation as a whole must fail; output with the value merely left out would not
      // do.
      EXPECT_EQ(e.message(), QStringLiteral("Error 143: Could not transform XML with Style Sheet"));
    }
  }
}

TEST(StyleSheetRead, ASheetThatIsNoRegularFileIsNotOpened) {
  QTemporaryDir folder;
  const QString fifo = folder.filePath(QStringLiteral("sheet.xsl"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  try {
    // The refusal must come from load() itself, before any transformation, and with a message of
    // its own. Here too the FIFO has no writer, so a blocking open would never return.
    actions::StyleSheet::load(fifo);
    ADD_FAILURE();
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Could not open external stylesheet"));
  }
}

}  // namespace
