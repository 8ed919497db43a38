// The Import action's readers of outside input, without the program: order
// lists, Medienet headers with their orders and narrowing, the stored link
// text and the activation document.
#include "actions/import/ActivationDocument.h"
#include "actions/import/ImportOrderList.h"
#include "actions/import/ImportStoreLink.h"
#include "actions/import/MedienetHeader.h"
#include "actions/XmlDocument.h"

#include "app/CWException.h"

#include <gtest/gtest.h>

namespace {

using namespace actions;

// A line is a start and a length into the buffer, not a copy, so the text has to be cut from the
// same buffer that was split.
QStringList lineTexts(const QByteArray& buffer) {
  QStringList texts;
  for (const orderLineType& line : splitOrderLines(buffer)) {
    texts << QString::fromLatin1(buffer.mid(line.start, line.length));
  }
  return texts;
}

TEST(OrderList, LinesEndAtControlBytesButTabAndTheLastUnendedLineIsIgnored) {
  // The run \r\n\r\n ends one line without producing an empty one, the tab stays inside its line,
  // and last is dropped because no control byte follows it.
  EXPECT_EQ(lineTexts("12345678;a\r\n\r\n00000001;b\tc\nlast"),
            (QStringList{"12345678;a", "00000001;b\tc"}));
  // A line end at the very start does give an empty line, unlike the repeated ends above.
  EXPECT_EQ(lineTexts("\n12345678;\n"), (QStringList{"", "12345678;"}));
  EXPECT_TRUE(lineTexts("no line end").isEmpty());
}

TEST(OrderList, OrderNumbersAndTheirFormatErrors) {
  struct Case {
    QByteArray line;
    QString number;
    QString error;
  };
  // Exactly eight digits and then a semicolon are required. In 1234567;8 the ninth character is 8,
  // and in 123456789; it is 9, so both miss the semicolon. The empty line breaks both rules and
  // reports the semicolon.
  const Case cases[] = {
      {"12345678;rest", "12345678", {}},
      {"00000001;", "00000001", {}},
      {"", {}, "Position 9 should contain semicolon"},
      {"1234567;8", {}, "Position 9 should contain semicolon"},
      {"123456789;", {}, "Position 9 should contain semicolon"},
      {"1234x678;", {}, "First 8 characters in line should be numbers"},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_EQ(orderNumberOf(c.line, error), c.number) << c.line.constData();
    EXPECT_EQ(error, c.error) << c.line.constData();
  }
  // The sub folder is named after the last two digits of the order number, so 00000001 lies in 01.
  EXPECT_EQ(archivePathOf(QStringLiteral("/jobs/"), QStringLiteral("00000001")), QStringLiteral("/jobs/01/00000001"));
}

QString textOf(const std::vector<medienetFieldType>& fields, int id) {
  const medienetFieldType* field = findField(fields, id);
  return field ? field->text : QStringLiteral("<none>");
}

TEST(MedienetHeader, KeywordLinesBecomeFieldsAndRepeatsAreJoined) {
  // A keyword may be followed by a colon, an equals sign or nothing, and lines may end in \r, \n
  // or both. The two MNF.Bredde lines share one field, which leaves four fields, two of them
  // empty.
  const auto fields = readMedienetFields(
      "\r\n\r\nMNF.Annoncoer:Bager\xf8 A/S\r\nMNF.Bredde=100\nMNF.Bredde=200\rignored line\nMNF.Tlf\nFileSum:\n");
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0].id, 1100);
  EXPECT_EQ(fields[0].text, QString::fromUtf8("Bager\xc3\xb8 A/S")) << "8-bit text is read as Windows-1252";
  EXPECT_EQ(textOf(fields, 1105), QStringLiteral("100,200"));
  EXPECT_EQ(textOf(fields, 1102), QString());
  EXPECT_EQ(textOf(fields, 1128), QString());
  // Bytes that form valid UTF-8 are read as such, so the same letter arrives from either encoding.
  EXPECT_EQ(textOf(readMedienetFields("MNF.Annoncoer:Bager\xc3\xb8\n"), 1100), QString::fromUtf8("Bager\xc3\xb8"));
}

// Field 1105 is not the order field, so the orders list is just a required argument here and is
// thrown away.
std::vector<medienetFieldType> narrowed(const QString& text, const QStringList& names = {}) {
  std::vector<medienetFieldType> fields{{1105, text}};
  std::vector<medienetOrderType> orders;
  narrowFields(fields, names, orders);
  return fields;
}

TEST(MedienetHeader, AgreeingKeyedValuesNarrowToOne) {
  EXPECT_EQ(narrowed("100")[0].text, QStringLiteral("100"));
  EXPECT_EQ(narrowed("A=100,B=100")[0].text, QStringLiteral("100"));
  EXPECT_EQ(narrowed("A=100,b=100")[0].text, QStringLiteral("100"));
  EXPECT_EQ(narrowed("A=100,B=200")[0].text, QStringLiteral("A=100,B=200"));
  // The names passed in are the keys to leave out, compared without regard to case: b removes
  // B=200, and the one value left, 100, loses its key.
  EXPECT_EQ(narrowed("A=100,B=200", {"b"})[0].text, QStringLiteral("100"));
  // An entry with an empty key blocks narrowing, even though both values agree.
  EXPECT_EQ(narrowed("A=100,=100")[0].text, QStringLiteral("A=100,=100"));
}

TEST(MedienetHeader, TheOrderFieldMakesOrdersWithTheirKeys) {
  std::vector<medienetFieldType> fields{{1103, "A=111,B=111"}};
  std::vector<medienetOrderType> orders;
  narrowFields(fields, {}, orders);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].orderNumber, QStringLiteral("111"));
  // Two keys with the same number share one order. The key list starts with a comma, since each
  // key is added with one in front.
  EXPECT_EQ(orders[0].keys, QStringLiteral(",A,B"));

  const std::vector<medienetFieldType> delivered{{1103, "A=111,B=222"}, {1105, "A=1,B=2"}, {1106, "A=1"}};
  // Narrowing changes the fields in place, so it works on a copy; buildOrderFields below needs the
  // text as delivered, with its keys.
  std::vector<medienetFieldType> two = delivered;
  orders.clear();
  narrowFields(two, {}, orders);
  ASSERT_EQ(orders.size(), 2u);
  // Narrowing looks at the field alone and turns A=1 into 1, although that value belongs to key A.
  // The second order has key B, so rebuilding it from the delivered fields leaves 1106 present but
  // empty.
  EXPECT_EQ(textOf(two, 1106), QStringLiteral("1"));
  buildOrderFields(orders[1], delivered);
  EXPECT_EQ(orders[1].orderNumber, QStringLiteral("222"));
  EXPECT_EQ(textOf(orders[1].fields, 1103), QStringLiteral("222"));
  EXPECT_EQ(textOf(orders[1].fields, 1105), QStringLiteral("2"));
  EXPECT_EQ(textOf(orders[1].fields, 1106), QString());
}

TEST(MedienetHeader, NamesAndFieldIdsExpand) {
  EXPECT_EQ(medienetNames(QStringLiteral("X;Y,,Z")), (QStringList{"X", "Y", "Z"}));
  // Expansion is a single pass: the $id1103 that comes out of field 1110 is not expanded again. An
  // unknown id and a bare $id stay as written.
  const std::vector<medienetFieldType> fields{{1103, "111"}, {1110, "$id1103"}};
  EXPECT_EQ(expandFieldIds(QStringLiteral("ad_$id1103_$id1110_$id9_$id"), fields),
            QStringLiteral("ad_111_$id1103_$id9_$id"));
}

TEST(MedienetHeader, TheDocumentHoldsOneLinePerFieldWithSemicolonsAsCommas) {
  // The control character \x01 is not allowed in XML 1.0 and vanishes from the data, while the
  // angle brackets become entities.
  const QString document = medienetDocument(QStringLiteral("urn:ns"), {{1100, "a;b<c>\x01"}, {1103, "111"}});
  EXPECT_EQ(document,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "<Quorvane_Import xmlns=\"urn:ns\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
                           "<project_groups><project_group><projects>\r\n<project><items>\r\n<item><item_properties>\r\n"
                           "<item_property item_property_id=\"1100\" data=\"a,b&lt;c&gt;\"/>\r\n"
                           "<item_property item_property_id=\"1103\" data=\"111\"/>\r\n"
                           "</item_properties></item></items></project></projects></project_group></project_groups>"
                           "</Quorvane_Import>"));
}

TEST(StoreLink, TheLinkIsLowerCaseWithTheSearchTextReplacedOnce) {
  EXPECT_EQ(storedLinkText("C:/Data/X.pdf", "c:/data/", "s:/"), QStringLiteral("s:/x.pdf"));
  // Only the first /data is replaced. The replacement is inserted after lower-casing, so /M keeps
  // its capital.
  EXPECT_EQ(storedLinkText("/Data/a/Data/X.pdf", "/data", "/M"), QStringLiteral("/M/a/data/x.pdf"));
  // An empty search text puts the replacement in front of the link.
  EXPECT_EQ(storedLinkText("/x.pdf", "", "file://"), QStringLiteral("file:///x.pdf"));
}

ActivationRequest activation(const QByteArray& xml) {
  XmlParseError error;
  const XmlDocumentPtr document = parseXmlBytes(xml, error);
  return readActivationDocument(document.get());
}

TEST(ActivationDocument, PathNameAndOptions) {
  const ActivationRequest full = activation("<a path=\"/jobs/x.pdf\"/>");
  // The name of the root element does not matter, as a and b are both accepted; without a name
  // attribute the last part of the path serves, split at a slash or a backslash.
  EXPECT_EQ(full.path, QStringLiteral("/jobs/x.pdf"));
  EXPECT_EQ(full.name, QStringLiteral("x.pdf"));
  EXPECT_FALSE(full.newItemCode);
  EXPECT_FALSE(full.itemMustExist);
  EXPECT_TRUE(isActivationPath(full.path));
  EXPECT_EQ(activation("<a path=\"D:\\jobs\\y.pdf\"/>").name, QStringLiteral("y.pdf"));
  const ActivationRequest named = activation("<b path=\"x.pdf\" name=\"SPR1.pdf\" newitemcode=\"2\" itemmustexist=\"1\"/>");
  // A bare file name does not count as a path, and an explicit name attribute wins over the one
  // taken from the path.
  EXPECT_FALSE(isActivationPath(named.path));
  EXPECT_EQ(named.name, QStringLiteral("SPR1.pdf"));
  EXPECT_EQ(named.newItemCode, QStringLiteral("2"));
  EXPECT_TRUE(named.itemMustExist);
  EXPECT_FALSE(activation("<b path=\"x\" itemmustexist=\"yes\"/>").itemMustExist);
  // Caught by hand because the message and the failNow flag are checked too, which EXPECT_THROW
  // would not allow.
  try {
    activation("<a name=\"x\"/>");
    FAIL();
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Activation xml root element must have path attribute"));
    EXPECT_TRUE(e.failNow());
  }
  EXPECT_THROW(readActivationDocument(nullptr), CWException);
}

}  // namespace
