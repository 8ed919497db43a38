/*
 * Checks settings records that read themselves from XML attributes and write themselves back as
 * attribute text. The timeout, proxy, forward and insert records take a prefix that starts their
 * attribute names, so one type serves several groups of attributes. Input is either a hand-built
 * attribute map or the result of parseElement, which sends written text through libxml2 to close
 * the round trip. The proxy tests also pass in a cipher pair, and the meta field test combines a
 * fixed list with custom entries.
 */
#include "model/settings/MetaFields.h"
#include "model/settings/PositionRules.h"
#include "model/xml/ProxyType.h"
#include "model/settings/TimeOuts.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

namespace {

// A reversible stand-in for the password cipher.
const PasswordEncoder fakeCipher = [](const QString& plain) { return QStringLiteral("c2:") + plain; };
// Returns nothing for a value without the marker, so a word such as "garbage" acts as a failed
// decipherment. For "c2:secret", mid(3) drops the three marker characters and gives "secret".
const PasswordDecoder fakeDecipher = [](const QString& stored) -> std::optional<QString> {
  if (!stored.startsWith(QStringLiteral("c2:"))) return std::nullopt;
  return stored.mid(3);
};

// Parses `<e .../>` with libxml2, as the settings reader does.
XmlAttributeMap parseElement(const QString& attributes) {
  const QByteArray xml = "<e " + attributes.toUtf8() + "/>";
  xmlDoc* doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  // gtest's ASSERT macros need a function returning void, so a failed parse is recorded here and
  // the empty map is returned below.
  EXPECT_NE(doc, nullptr) << xml.constData();
  XmlAttributeMap map;
  if (doc == nullptr) return map;
  const xmlNode* root = xmlDocGetRootElement(doc);
  const LibXmlAttributes element(root);
  for (const xmlAttr* a = root->properties; a != nullptr; a = a->next) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(a->name));
    map.set(name, element.attribute(name).value());
  }
  xmlFreeDoc(doc);
  return map;
}

}  // namespace

TEST(TimeOuts, ReadNormalisesToSeconds) {
  struct Case {
    const char* value;
    quint32 seconds;
  };
  // 30000 gives 30 and 1001 gives 1, as milliseconds divided by 1000 with the remainder dropped,
  // while 45 is kept as seconds. 700 ends as 60, and both 0 and unreadable text end as 30.
  for (const Case& c : {Case{"30000", 30}, Case{"700", 60}, Case{"0", 30}, Case{"45", 45}, Case{"1001", 1},
                        Case{"abc", 30}}) {
    timeOutsType t(QStringLiteral("http"));
    t.readXML(XmlAttributeMap{{QStringLiteral("httpconnecttimeout"), QString::fromLatin1(c.value)}});
    EXPECT_EQ(t.connect, c.seconds) << c.value;
    EXPECT_EQ(t.receive, 20u);
    EXPECT_EQ(t.send, 20u);
  }
}

TEST(TimeOuts, WriteFormatAndRoundTrip) {
  timeOutsType t(QStringLiteral("ftp"));
  t.connect = 7;
  t.send = 8;
  t.receive = 9;
  QString text;
  t.writeXML(text);
  // The written order is connect, send, receive, each with a leading blank so that the text can
  // follow an element name directly.
  EXPECT_EQ(text, QStringLiteral(" ftpconnecttimeout=\"7\" ftpsendtimeout=\"8\" ftpreceivetimeout=\"9\""));
  timeOutsType back(QStringLiteral("ftp"));
  back.readXML(parseElement(text));
  EXPECT_EQ(back.connect, 7u);
  EXPECT_EQ(back.send, 8u);
  EXPECT_EQ(back.receive, 9u);
}

TEST(ProxyType, HttpAndFtpWriteTheirOwnAttributes) {
  proxyType http(QStringLiteral("http"), false);
  http.host = QStringLiteral("proxy.local");
  http.user = QStringLiteral("u");
  http.password = QStringLiteral("secret");
  http.enabled = true;
  http.authentication = true;
  http.port = 3128;
  QString text;
  http.writeXML(text, fakeCipher);
  // The comparison is exact down to the blanks: two stand before httpproxyenable and one ends the
  // text. The password goes through the cipher and is written under the c2 name.
  EXPECT_EQ(text, QStringLiteral(" httpproxyport=\"3128\" httpproxyhost=\"proxy.local\" httpproxyuser=\"u\" "
                                 "httpproxypasswordc2=\"c2:secret\"  httpproxyenable=\"1\" "
                                 "httpproxyauthentication=\"1\" "));
  proxyType httpBack(QStringLiteral("http"), false);
  httpBack.readXML(parseElement(text), fakeDecipher);
  EXPECT_EQ(httpBack.host, http.host);
  EXPECT_EQ(httpBack.password, QStringLiteral("secret"));
  EXPECT_TRUE(httpBack.enabled);
  EXPECT_TRUE(httpBack.authentication);
  EXPECT_EQ(httpBack.port, 3128);

  proxyType ftp(QStringLiteral("ftp"), true);
  ftp.type = 3;
  // The flag is -1 in memory and 1 in the attribute; reading turns it back into -1.
  ftp.ftpAuthentication = -1;
  text.clear();
  ftp.writeXML(text, fakeCipher);
  EXPECT_TRUE(text.contains(QStringLiteral(" ftpproxytype=\"3\" ftpproxyauthentication=\"1\" ")));
  EXPECT_FALSE(text.contains(QStringLiteral("proxyenable")));
  proxyType ftpBack(QStringLiteral("ftp"), true);
  ftpBack.readXML(parseElement(text), fakeDecipher);
  EXPECT_EQ(ftpBack.type, 3);
  EXPECT_EQ(ftpBack.ftpAuthentication, -1);
}

TEST(ProxyType, APlainPasswordCountsOnlyWithoutACipheredOneAndLongValuesAreCut) {
  proxyType p(QStringLiteral("ftp"), true);
  // The ciphered attribute is present but can't be deciphered. Its presence alone rules out the
  // plain one, so the password ends empty instead of "plain".
  p.readXML(XmlAttributeMap{{QStringLiteral("ftpproxypassword"), QStringLiteral("plain")},
                            {QStringLiteral("ftpproxyhost"), QString(80, QLatin1Char('h'))},
                            {QStringLiteral("ftpproxypasswordc2"), QStringLiteral("garbage")}},
            fakeDecipher);
  EXPECT_TRUE(p.password.isEmpty());
  EXPECT_EQ(p.host.size(), proxyType::maxTextLength);
  EXPECT_EQ(p.port, 80);
  proxyType plain(QStringLiteral("ftp"), true);
  plain.readXML(XmlAttributeMap{{QStringLiteral("ftpproxypassword"), QStringLiteral("plain")}}, fakeDecipher);
  EXPECT_EQ(plain.password, QStringLiteral("plain"));
}

TEST(ProxyType, TypeOnePassesOnlyTheType) {
  proxyType p(QStringLiteral("ftp"), true);
  p.host = QStringLiteral("h");
  p.user = QStringLiteral("u");
  p.port = 21;
  p.ftpAuthentication = -1;
  // One target serves both calls, so type 1 has to come first: host and port are then still at
  // their defaults, which shows that they weren't copied. Type 2 fills them in.
  FtpProxySettings target;
  p.type = 1;
  p.applyToFtp(target);
  EXPECT_EQ(target.type, 1);
  EXPECT_TRUE(target.host.isEmpty());
  EXPECT_EQ(target.port, 0);
  p.type = 2;
  p.applyToFtp(target);
  EXPECT_EQ(target.host, QStringLiteral("h"));
  EXPECT_EQ(target.port, 21);
  EXPECT_EQ(target.authentication, -1);
}

TEST(ForwardType, ReadsPositionsAndTexts) {
  forwardType f(QStringLiteral("ts"));
  f.from = 11;
  f.readXML(XmlAttributeMap{{QStringLiteral("tsfrom"), QStringLiteral("3")},
                            {QStringLiteral("tsto"), QStringLiteral("0x10")},
                            {QStringLiteral("tsforward"), QStringLiteral("2")},
                            {QStringLiteral("tsnumberforwards"), QStringLiteral("1")}});
  // Attributes count positions from 1 and the members from 0: "3" becomes 2, and hexadecimal
  // "0x10" is 16 and becomes 15. The text members keep the input as typed.
  EXPECT_EQ(f.from, 2);
  EXPECT_EQ(f.to, 15);
  EXPECT_EQ(f.fromText, QStringLiteral("3"));
  EXPECT_EQ(f.toText, QStringLiteral("0x10"));
  EXPECT_TRUE(f.forward);
  EXPECT_TRUE(f.numberForwards);
  EXPECT_FALSE(f.relativeTo);

  forwardType g(QStringLiteral("ts"));
  g.from = 4;
  g.readXML(XmlAttributeMap{{QStringLiteral("tsfrom"), QStringLiteral("x")}, {QStringLiteral("tsto"), QStringLiteral("010")}});
  // An unreadable number leaves the earlier position in place, although its text is still taken
  // over.
  EXPECT_EQ(g.from, 4);
  EXPECT_EQ(g.fromText, QStringLiteral("x"));
  EXPECT_EQ(g.to, 7);  // octal 010
}

TEST(ForwardType, Check) {
  forwardType f(QStringLiteral("p"));
  // Neither text is a number, yet both pass, as the check asks for filled-in fields. With both
  // empty, one message for each comes back, from before to, ending in the name passed in.
  f.fromText = QStringLiteral("_");
  f.toText = QStringLiteral(".");
  EXPECT_TRUE(f.check(QStringLiteral("x")).isEmpty());
  EXPECT_EQ(forwardType().check(QStringLiteral("Stamp")),
            QStringList({QStringLiteral("Please fill out from field in Stamp"),
                         QStringLiteral("Please fill out to field in Stamp")}));
}

TEST(InsertType, ReadWrite) {
  insertType i(QStringLiteral("lang"));
  i.readXML(XmlAttributeMap{{QStringLiteral("langat"), QStringLiteral("5")},
                            {QStringLiteral("langforward"), QStringLiteral("0")},
                            {QStringLiteral("langinsertleft"), QStringLiteral("1")}});
  EXPECT_EQ(i.at, 4);
  EXPECT_EQ(i.atText, QStringLiteral("5"));
  EXPECT_FALSE(i.forward);
  EXPECT_TRUE(i.insertLeft);
  QString text;
  i.writeXML(text);
  EXPECT_EQ(text, QStringLiteral(" langforward=\"0\" langat=\"5\" langinsertleft=\"1\" "));
}

TEST(MetaFields, BuiltInsThenCustomFields) {
  MetaFieldList list;
  list.makeBuiltIns();
  auto fields = list.fields();
  ASSERT_EQ(fields.size(), 54u);
  EXPECT_EQ(fields.front(), metaFieldType(91, QStringLiteral("e-mail from"), 1));
  EXPECT_EQ(fields[3], metaFieldType(97, QStringLiteral("e-mail timestamp"), 7));
  EXPECT_EQ(fields[25], metaFieldType(1100, QStringLiteral("Annoncør (Medienet)"), 9));
  EXPECT_EQ(fields.back(), metaFieldType(1128, QStringLiteral("File sum (Medienet)"), 0));

  list.append(metaFieldType(2000, QStringLiteral("Kunde & Ærø")));
  // Id 91 is already a built-in, yet the custom entry is kept and written. registerId then adds
  // nothing for the known 2000 but gives the unknown 2001 a placeholder text.
  list.readCustomXML(XmlAttributeMap{{QStringLiteral("id"), QStringLiteral("91")}, {QStringLiteral("data"), QStringLiteral("dup")}});
  list.registerId(2000);
  list.registerId(2001);
  const QByteArray xml = list.customXML();
  EXPECT_EQ(xml, QByteArray("<custommeta id=\"2000\" data=\"Kunde &amp; \xc3\x86r\xc3\xb8\"/>\n"
                            "<custommeta id=\"91\" data=\"dup\"/>\n"
                            "<custommeta id=\"2001\" data=\"Please Enter Text\"/>\n"));

  MetaFieldList back;
  // The XML carries the custom entries alone, so the built-ins must be created here for the two
  // lists to match at the end.
  back.makeBuiltIns();
  // XML allows one root element, so the entries get a wrapper. Its start tag has 3 bytes and its
  // end tag 4, which makes the 7 added to the size.
  xmlDoc* doc = xmlReadMemory(("<c>" + xml + "</c>").constData(), static_cast<int>(xml.size() + 7), nullptr, "UTF-8",
                              XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  for (const xmlNode* n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) back.readCustomXML(LibXmlAttributes(n));
  }
  xmlFreeDoc(doc);
  EXPECT_EQ(back.fields(), list.fields());
}
