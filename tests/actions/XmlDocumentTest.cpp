// Loading XML files from hot folders: the repairs of the usual defects and
// the texts of the failures.
#include "actions/XmlDocument.h"

#include "app/CWException.h"
#include "platform/TextCodec.h"
#include "support/TestSupport.h"

#include <libxml/tree.h>

#include <gtest/gtest.h>

namespace {

using actions::loadXMLDocument;

struct LoadCase {
  const char* name;
  QByteArray bytes;
  const char* expectedText;  // the root element's text content once loaded
};

QString rootText(xmlDoc* document) {
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(document));
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return text;
}

QByteArray utf16(const QString& text, const QByteArray& junk = {}) {
  return QByteArray("\xFF\xFE", 2) + junk + platform::toUtf16LE(text);
}

const std::vector<LoadCase>& loadCases() {
  static const std::vector<LoadCase> cases{
      {"PlainUtf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>S\xC3\xB8ren</a>", "S\u00F8ren"},
      {"AnsiWithoutDeclaration", "<a>S\xF8ren \x80</a>", "S\u00F8ren \u20AC"},
      {"AnsiDeclaredUtf8InAnyCase", "<?xml version=\"1.0\" encoding=\"uTf-8\"?><a>S\xF8ren</a>", "S\u00F8ren"},
      {"DeclaredLatin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>S\xF8ren</a>", "S\u00F8ren"},
      {"JunkBeforeTheFirstTag", "\xEF\xBB\xBFjunk<a>x</a>", "x"},
      {"ControlCharacters", "<a>x\x01y\x1Fz</a>", "x y z"},
      {"TrailingGarbage", "<a>x</a>\r\nthis line is junk", "x"},
      {"Utf16WithByteOrderMark", utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00F8</a>")), "\u00F8"},
      {"Utf16JunkBeforeTheFirstTag", utf16(QStringLiteral("<a>\u00F8</a>"), QByteArray("j\0u\0", 4)), "\u00F8"},
      {"Utf16ControlsAndTail", utf16(QStringLiteral("<a>x\u0001y</a>tail")), "x y"},
  };
  return cases;
}

class XmlLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(XmlLoad, TheRepairedDocumentLoads) {
  testsupport::ProgramFolder home;
  const QString path = home.file(QStringLiteral("in.xml"));
  testsupport::writeFile(path, GetParam().bytes);
  const actions::XmlDocumentPtr document = loadXMLDocument(path);
  ASSERT_TRUE(document);
  EXPECT_EQ(rootText(document.get()), QString::fromUtf8(GetParam().expectedText));
  // Saved again it is UTF-8 whatever the file said.
  const QByteArray saved = actions::saveXmlToBytes(document.get());
  EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << saved.constData();
  EXPECT_TRUE(saved.contains(QString::fromUtf8(GetParam().expectedText).toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Files, XmlLoad, testing::ValuesIn(loadCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(XmlLoadFailure, AMissingFileIsError140) {
  try {
    loadXMLDocument(QStringLiteral("/nonexistent/in.xml"));
    FAIL();
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Error 140: Could not open file"));
    EXPECT_FALSE(e.failNow());
  }
}

TEST(XmlLoadFailure, AMalformedFileIsError141WithTheParseError) {
  testsupport::ProgramFolder home;
  const QString path = home.file(QStringLiteral("broken.xml"));
  testsupport::writeFile(path, "<root>\n  <open>\n</root>");
  try {
    loadXMLDocument(path);
    FAIL();
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
    EXPECT_EQ(e.message(), QStringLiteral("Error 141: Could not load XML, error (1): line: 3 char: 8 errorcode: 77 reason: "
                                          "Premature end of data in tag root line 1 (source line </root>)"));
  }
}

TEST(XmlLoadFailure, NoParseErrorText) {
  EXPECT_EQ(actions::getXMLParseErrorText({}), QStringLiteral("No parse Error"));
}

TEST(XmlLoadSafety, ExternalEntitiesAndTheNetworkAreNeverRead) {
  testsupport::ProgramFolder home;
  const QString secret = home.file(QStringLiteral("secret.txt"));
  testsupport::writeFile(secret, "TOPSECRET");
  const QString path = home.file(QStringLiteral("xxe.xml"));
  testsupport::writeFile(path, ("<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret.toUtf8() +
                                "\"><!ENTITY n SYSTEM \"http://127.0.0.1:9/x\">]><a>&s;&n;</a>"));
  const actions::XmlDocumentPtr document = loadXMLDocument(path);
  ASSERT_TRUE(document);
  EXPECT_FALSE(actions::saveXmlToBytes(document.get()).contains("TOPSECRET"));
}

}  // namespace
