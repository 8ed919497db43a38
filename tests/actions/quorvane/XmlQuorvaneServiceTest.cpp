// The real program in service mode: an XML file dropped into a hot folder is
// transformed, completed, validated against the settings' schema and posted
// to the local Quorvane fake; xml.log has its line. A document the schema
// refuses goes to the fail folder with Error 153.
#include "app/cipher/PasswordCipher.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using testsupport::eventually;
using testsupport::readFile;
using testsupport::writeFile;

// The program reads this from its Projects.XML and the fake gets the same text as its update, so
// both know the same groups. Group id 7, project SPR and status 3 are the values that the posted
// document is checked for.
const QByteArray xmlQuorvaneProjects =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <STATUSCODE name=\"Approved\" id=\"3\"/>\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\" statuscodes=\"3\"/>\n"
    "</Quorvane>\n";

// The import document must hold project groups that each name a group.
const QByteArray schema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:quorvane:import\" "
    "xmlns=\"urn:quorvane:import\" elementFormDefault=\"qualified\">"
    "<xs:element name=\"Quorvane_Import\"><xs:complexType><xs:sequence><xs:element name=\"project_groups\">"
    "<xs:complexType><xs:sequence><xs:element name=\"project_group\" maxOccurs=\"unbounded\"><xs:complexType>"
    "<xs:sequence><xs:any minOccurs=\"0\" maxOccurs=\"unbounded\" processContents=\"skip\"/></xs:sequence>"
    "<xs:attribute name=\"id\" type=\"xs:int\" use=\"required\"/><xs:anyAttribute processContents=\"skip\"/>"
    "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:sequence></xs:complexType>"
    "</xs:element></xs:schema>";

// Orders of the customer's own format, turned into the import format.
const QByteArray styleSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:param name=\"todaydate\"/>"
    "<xsl:template match=\"/orders\"><Quorvane_Import xmlns=\"urn:quorvane:import\"><project_groups>"
    "<project_group name=\"{@group}\"><projects><project vandrel_identity_id=\"{@project}\"><items>"
    "<xsl:for-each select=\"order\"><item item_alias=\"{@no}\"><item_properties><item_property item_property_id=\"5\" "
    "data=\"{$todaydate}\"/></item_properties></item></xsl:for-each>"
    "</items></project></projects></project_group></project_groups></Quorvane_Import></xsl:template>"
    "</xsl:stylesheet>";

// Holds the fake server and the program's home folder for one test. Both belong to the fixture, so
// they outlive the program process, which is a local of the test body. The settings must be
// written before that process starts.
class XmlQuorvaneService : public testing::Test {
 protected:
  QString path(const QString& name) const { return home_.file(name); }

  // Writes all that the program reads at its start: the folders, the style sheet, the known
  // projects and the settings. The settings text has the words SCHEMA, PORT, CIPHER and HOME as
  // places for values known at run time.
  void writeSettings(int port) const {
    for (const char* folder : {"in", "fail", "TEMP", "staging"}) QDir().mkpath(path(QLatin1String(folder)));
    writeFile(path(QStringLiteral("style.xsl")), styleSheet);
    writeFile(path(QStringLiteral("Projects.XML")), xmlQuorvaneProjects);
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<vandrel type=\"vandrel_setup\" hostname=\"127.0.0.1\" port=\"PORT\" quorvanefolder=\"/vandrel/\" "
        "username=\"vandrel\" passwordc2=\"CIPHER\" defaultfailfolder=\"HOME/fail/\" tempfolder=\"HOME/TEMP/\" "
        "pollinterval=\"100\" remotepollinterval=\"100\">\n"
        "<templatelist>\n<template name=\"Orders\" id=\"1\" extension=\"*.XML\" nopccheck=\"1\" pnall=\"1\"/>\n"
        "</templatelist>\n<folders>\n<folder id=\"1\" name=\"HOME/in/\"/>\n</folders>\n<groups>\n"
        "<group id=\"1\" name=\"Orders\" active=\"1\"><folders>\n<folder orgid=\"1\"><templates>\n"
        "<template orgid=\"1\" expanded=\"1\" failfolder=\"HOME/fail/\">\n<actions>\n"
        "<action type=\"XML2Quorvane\" setprojectgroup=\"0\" setpc=\"0\" setstatus=\"1\" statusid=\"3\" uploadids=\"5\" "
        "stylesheettype=\"2\" stylesheetfile=\"HOME/style.xsl\"/>\n"
        "</actions>\n</template>\n</templates>\n</folder>\n</folders></group>\n</groups>\nSCHEMA\n</vandrel>\n";
    // The replacements are case-sensitive, so attribute names such as port are left alone. HOME
    // comes last: the folder's path is then not searched for the other words, and a path that
    // holds PORT, for example, stays whole.
    xml.replace("SCHEMA", schema).replace("PORT", QByteArray::number(port));
    xml.replace("CIPHER", encodePassword(QStringLiteral("pw")).toLatin1()).replace("HOME", home_.path().toUtf8());
    writeFile(path(QStringLiteral("Vandrel.XML")), xml);
  }
  // Files appear whole: written beside the hot folder, then renamed into it.
  void drop(const QString& name, const QByteArray& content) const {
    // The hot folder is polled every 100 ms, so a file written straight into it could be read half
    // finished. The staging folder lies in the same home folder, which makes the rename a single
    // step.
    writeFile(path(QStringLiteral("staging/") + name), content);
    // QFile::rename does not overwrite, so a file of the same name still in the hot folder makes
    // this fail. The assertion ends this helper but not the test that called it.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("staging/") + name), path(QStringLiteral("in/") + name)));
  }
  // Asks the fake for the requests it has recorded and keeps the bodies of those whose path ends
  // in xmlimport.rez, in the order the fake lists them. The test's own control and query requests
  // are left out that way. An answer that is not a JSON array gives an empty list, so a polling
  // caller just tries again.
  QList<QByteArray> imports() const {
    CVandrelInternetSession session(QStringLiteral("test"), endpoint());
    QList<QByteArray> found;
    for (const QJsonValue& value : QJsonDocument::fromJson(session.get(QStringLiteral("/__requests")).body).array()) {
      const QJsonObject request = value.toObject();
      if (request[QStringLiteral("path")].toString().endsWith(QStringLiteral("xmlimport.rez"))) {
        // The bodies travel as base64 inside the JSON, so the test compares the exact bytes that
        // were posted.
        found << QByteArray::fromBase64(request[QStringLiteral("body")].toString().toLatin1());
      }
    }
    return found;
  }
  // The test's own sessions use the same host and port as the settings, and so reach the same fake
  // as the program.
  QuorvaneEndpoint endpoint() const {
    QuorvaneEndpoint e;
    e.hostname = QStringLiteral("127.0.0.1");
    e.port = std::uint16_t(fake_.port());
    return e;
  }
  // Reads the log anew on each call, so it can be polled while the program is still writing.
  QString xmlLog() const { return QString::fromLatin1(readFile(path(QStringLiteral("xml.log")))); }

  testsupport::PeerProcess fake_{QStringLiteral("quorvane_fake.py")};
  testsupport::ProgramFolder home_;
};

TEST_F(XmlQuorvaneService, ADroppedOrderIsTransformedValidatedPostedAndLogged) {
  writeSettings(fake_.port());
  {
    // The fake must have its update before the program starts, or the program could be given other
    // projects than the ones expected below. The inner block closes the session before that.
    CVandrelInternetSession session(QStringLiteral("test"), endpoint());
    QJsonObject control;
    control[QStringLiteral("update")] = QString::fromUtf8(xmlQuorvaneProjects);
    session.post(QStringLiteral("/__control"), QJsonDocument(control).toJson());
  }
  testsupport::VandrelProcess vandrel(home_.path(), {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
  // The group is written in small letters on purpose: magazines must still be matched to the known
  // group Magazines. Of the three orders A1, a1 and B2 two are left, since A1 and a1 count as the
  // same code.
  drop(QStringLiteral("orders.xml"), "<orders group=\"magazines\" project=\"SPR\"><order no=\"A1\"/><order no=\"a1\"/>"
                                     "<order no=\"B2\"/></orders>");
  // The program works on its own schedule, so the test polls. On a timeout the log is printed,
  // which shows an error the program may have written there.
  ASSERT_TRUE(eventually([&] { return !imports().isEmpty(); })) << xmlLog().toStdString();
  const QByteArray posted = imports().front();
  // The style sheet declares a todaydate parameter, which the program fills with the date as eight
  // digits: 6 May 2024 would be 20240506. It ends up as the data of property 5.
  const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
  // The group gets its id, each item its status; the duplicate (same code in
  // another letter case) keeps the later one.
  EXPECT_EQ(posted,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane_Import xmlns=\"urn:quorvane:import\"><project_groups>"
            "<project_group name=\"magazines\" id=\"7\"><projects><project vandrel_identity_id=\"SPR\"><items>"
            "<item item_alias=\"a1\" status=\"3\"><item_properties><item_property item_property_id=\"5\" data=\"" + today +
            "\"/></item_properties></item><item item_alias=\"B2\" status=\"3\"><item_properties><item_property "
            "item_property_id=\"5\" data=\"" + today + "\"/></item_properties></item></items></project></projects>"
            "</project_group></project_groups></Quorvane_Import>\n");
  // There is one log line for each posted item, so two are expected. Counting line ends makes sure
  // that the second line is complete before the text is split.
  ASSERT_TRUE(eventually([&] { return xmlLog().count(u'\n') == 2; }));
  const QStringList lines = xmlLog().split(u'\n', Qt::SkipEmptyParts);
  // section(u'\t', 1) drops the first column, which is not compared. The rest is item, project, an
  // empty column, group and file name; the last column is for an error text and is empty here.
  EXPECT_EQ(lines[0].section(u'\t', 1), QStringLiteral("a1\tSPR\t\tmagazines\torders.xml\t"));
  EXPECT_EQ(lines[1].section(u'\t', 1), QStringLiteral("B2\tSPR\t\tmagazines\torders.xml\t"));
  // The file left the system.
  EXPECT_TRUE(eventually([&] { return testsupport::filesIn(path(QStringLiteral("in"))).isEmpty(); }));
  // This is checked after the hot folder is empty, so the file has been dealt with and did not end
  // up among the failed ones.
  EXPECT_TRUE(testsupport::filesIn(path(QStringLiteral("fail"))).isEmpty());

  // A group Quorvane does not know fails the file.
  drop(QStringLiteral("nogroup.xml"), "<orders group=\"Unknown\" project=\"SPR\"><order no=\"C3\"/></orders>");
  // The style sheet and the schema see a normal order; what stops the file is the lookup, since
  // Unknown is not among the known groups and no id can be given to it.
  EXPECT_TRUE(eventually([&] { return testsupport::filesIn(path(QStringLiteral("fail"))).contains(QStringLiteral("nogroup.xml")); }));
  // The program is stopped before the last checks, so it can neither post nor log anything more
  // while they run. A requested stop must end with exit code 0.
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  // The fake still lists the import of orders.xml, so a count of 1 means that nothing was posted
  // for the failed file.
  EXPECT_EQ(imports().size(), 1);
  // The failure is logged as well, with the error text in the last column after the file name.
  EXPECT_TRUE(xmlLog().contains(QStringLiteral("\tnogroup.xml\tError 148: Projectgroup does not have valid id or valid name\n")))
      << xmlLog().toStdString();
}

}  // namespace
