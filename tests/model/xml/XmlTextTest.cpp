/*
 * Compares the results of the XML text helpers with exact literals: markup escaping, attribute
 * writing, shortening of paths against base folders, UTF-8 conversion and cleaning of file names.
 * The tests use no files and share no state. The attribute writers append to one string, so a
 * single comparison also shows order, spacing and what is left out.
 */
#include "model/xml/XmlText.h"

#include <gtest/gtest.h>

TEST(XmlText, EscapeReplacesMarkupAndLineCharacters) {
  QString text = QStringLiteral("a&\"'<>\t\n\r");
  xmlEscape(text);
  EXPECT_EQ(text, QStringLiteral("a&amp;&quot;&apos;&lt;&gt;&#x9;&#xA;&#xD;"));
}

TEST(XmlText, EscapeCopyWithControlsUsesPrivateUseCodes) {
  // With the flag set, a control character becomes 57344 (0xE000) plus its code, between
  // underscores: 7 gives _57351_ and the tab, 9, gives _57353_.
  EXPECT_EQ(xmlEscapeCopy(QStringLiteral("x\x07y\tz&"), true), QStringLiteral("x_57351_y_57353_z&amp;"));
  EXPECT_EQ(xmlEscapeCopy(QString(QChar(1)), true), QStringLiteral("_57345_"));
  EXPECT_EQ(xmlEscapeCopy(QStringLiteral("\x07"), false), QStringLiteral("\x07"));
}

TEST(XmlText, AttributeWriters) {
  QString text;
  writeAttribute(text, u"a", u"say \"hi\" <b>");
  writeIntAttribute(text, u"n", -5);
  writeBoolAttribute(text, u"f", false);
  writeBoolAttribute(text, u"t", true);
  // C++ has no arrays of length zero, so the empty list is a span of length 0 over one element. It
  // writes nothing, and neither does the false bool.
  const int none[] = {0};
  writeIntListAttribute(text, u"empty", std::span<const int>(none, 0));
  const int ids[] = {3, 14, 15};
  writeIntListAttribute(text, u"ids", ids);
  writePathAttribute(text, u"p", QStringLiteral("/base/flow/in"), {QStringLiteral("/base")});
  writePathAttribute(text, u"q", QStringLiteral("/basement/x"), {QStringLiteral("/base")});
  EXPECT_EQ(text, QStringLiteral(" a=\"say &quot;hi&quot; &lt;b&gt;\"  n=\"-5\"  t=\"1\"  ids=\"3,14,15\"  "
                                 "p=\"?basepath?flow/in\"  q=\"/basement/x\" "));
}

TEST(XmlText, ExportedPathTriesTheBaseFoldersFromTheLast) {
  const QStringList bases{QStringLiteral("/work"), QStringLiteral("/work/jobs/"), QStringLiteral("/srv/Jobs")};
  const struct {
    const char* path;
    const char* written;
  } cases[] = {
      {"/work/jobs/in/", "?basepath?in/"},    // the later base wins over its parent
      {"/work/other/", "?basepath?other/"},
      {"/srv/Jobs/", "?basepath?"},
      {"/srv/Jobs", "?basepath?"},
      {"/srv/jobs/in/", "/srv/jobs/in/"},     // case counts on this file system
      {"/workshop/in/", "/workshop/in/"},     // a name that only begins like a base
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exportedPath(QString::fromUtf8(c.path), bases), QString::fromUtf8(c.written)) << c.path;
  }
  EXPECT_EQ(exportedPath(QStringLiteral("/work/in/"), {}), QStringLiteral("/work/in/"));
}

TEST(XmlText, XmlTextIsUtf8) {
  EXPECT_EQ(xmlText(u"A&ø", true), QByteArray("A&amp;\xc3\xb8"));
  EXPECT_EQ(xmlText(u"A&ø", false), QByteArray("A&\xc3\xb8"));
}

TEST(XmlText, MakeValidFileName) {
  const QString path = QStringLiteral("C:\\dir\\a:b?.pdf");
  EXPECT_EQ(makeValidFileName(path, true), QStringLiteral("C:\\dir\\a b .pdf"));
  // Without the path flag the colon and the backslash after C are replaced too, one space for
  // each, hence two spaces.
  EXPECT_EQ(makeValidFileName(path), QStringLiteral("C  dir a b .pdf"));
  EXPECT_EQ(makeValidFileName(path, false, true), QStringLiteral("Cdirab.pdf"));
  // A colon at index 2 does not follow a single drive letter, so it is replaced even in path mode.
  EXPECT_EQ(makeValidFileName(u"ab:c", true), QStringLiteral("ab c"));
  EXPECT_EQ(makeValidFileName(u"a|b*\"c/d<e>", false), QStringLiteral("a b  c d e "));
}
