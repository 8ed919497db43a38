// Change requests of the socket link in the real program on the InDesign
// stand-in: the server-side component (the local fake) sends change sets
// for a document an import stored under an item code. A preview answers
// with a GUID that fetches its JPEG, and the document keeps its text; a text
// that does not fit is undone and reported; one naming a page the document
// does not have fails; a saved change set writes the
// document, its numbered backup and the activation file; a query closes it.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "InDesignFixture.h"
#include "support/FakeSocketComponent.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using testsupport::eventually;

QJsonObject requestGroup(const QStringList& requests, const QString& waitFor = {}) {
  QJsonArray list;
  for (const QString& xml : requests) list.append(QJsonObject{{QStringLiteral("xml"), xml}});
  QJsonObject built{{QStringLiteral("mode"), QStringLiteral("whole")}, {QStringLiteral("requests"), list}};
  if (!waitFor.isEmpty()) built.insert(QStringLiteral("wait_for_path"), waitFor);
  return built;
}

QByteArray componentReplyData(const QJsonArray& replies, int index) {
  return QByteArray::fromHex(replies[index].toObject()[QStringLiteral("data")].toString().toLatin1());
}

QString changeSetXml(const char* attributes, const char* changes) {
  return QStringLiteral("<indesign vandrel_identity_id=\"P1\" item_alias=\"ITEM1\" %1>%2</indesign>")
      .arg(QLatin1String(attributes), QLatin1String(changes));
}

TEST(InDesignChangeService, ChangeSetsPreviewSaveAndWarnThroughTheSocketLink) {
  actiontest::ServiceHome home;
  const testsupport::ProgramFolder scratch;
  const QString marker = scratch.file(QStringLiteral("running"));
  for (const char* folder : {"docs", "activate", "fonts", "DB files"}) QDir().mkpath(home.path(QLatin1String(folder)));
  const QString document = home.path(QStringLiteral("docs/x.indd"));
  testsupport::writeFile(document, indesigntest::changeRequestDocument());
  // What the import stored for the item: the document's path and name.
  testsupport::writeFile(home.path(QStringLiteral("DB files/itemCodes.dat")),
                         "ITEM1\tP1\t-1\t" + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "\t123\t" +
                             document.toUtf8() + "\t125\tx.indd\n");

  testsupport::FakeSocketComponent component(
      scratch,
      QJsonArray{requestGroup({changeSetXml("zoom=\"150\"", "<page id=\"5\"><textbox id=\"51\"><text id=\"1\" text=\"Preview text\"/></textbox></page>")},
                       marker),
                 requestGroup({QStringLiteral("<guid text=\"{guid0}\"/>"),
                        changeSetXml("", "<page id=\"5\"><textbox id=\"53\"><text id=\"1\" text=\"A much longer price\"/></textbox></page>")}),
                 requestGroup({changeSetXml("", "<page id=\"99\"/>")}),
                 requestGroup({changeSetXml("savechange=\"1\"", "<page id=\"6\"><textbox id=\"61\"><text id=\"1\" text=\"Saved\"/></textbox></page>")}),
                 requestGroup({changeSetXml("open=\"2\"", "")})});
  // A Convert of type 13 makes the program run its InDesign worker.
  const actiontest::CheckCase exports{
      "Export", "extension=\"*.INDD\" nopccheck=\"1\" pnall=\"1\" canoverlap=\"0\"", "mirror=\"3\"",
      "<action type=\"Convert\" converttype=\"13\" destinationfolderid=\"1\" pdfprofile=\"[Press Quality]\"/>", {}};
  home.writeSettings({&exports}, " enablesocket=\"1\" server=\"127.0.0.1\" serverhttpport=\"1\" listenport=\"" +
                                     component.port().toLatin1() + "\" comurl=\"/vandrelcom\" indesignactivation=\"" +
                                     home.path(QStringLiteral("activate/")).toUtf8() + "\" indesignfonts=\"" +
                                     home.path(QStringLiteral("fonts/")).toUtf8() + "\"");
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments + QStringList{QStringLiteral("-uploadtodll")});
  ASSERT_TRUE(eventually([&] { return home.trace().contains(QLatin1String("CInDesign::CreateInstance() thread id")); }, 60'000))
      << home.trace().toStdString();
  testsupport::writeFile(marker, "go");
  const QJsonArray replies = component.result()[QStringLiteral("replies")].toArray();
  ASSERT_EQ(replies.size(), 6) << home.trace().toStdString();

  // The preview: a GUID that fetches a JPEG.
  const QByteArray preview = componentReplyData(replies, 0);
  EXPECT_TRUE(preview.startsWith("<comdll><guid>") && preview.endsWith("</guid></comdll>")) << preview.toStdString();
  EXPECT_TRUE(componentReplyData(replies, 1).startsWith("\xFF\xD8")) << componentReplyData(replies, 1).left(200).toStdString();
  // The text that does not fit: undone and reported.
  const QByteArray overflow = componentReplyData(replies, 2);
  EXPECT_TRUE(overflow.startsWith("<comdll><warnings> New text : A much longer price does not fit in textbox (with "
                                  "original text Price)</warnings><guid>"))
      << overflow.toStdString();
  // A page the document does not have fails the change set, after one more try.
  EXPECT_EQ(componentReplyData(replies, 3),
            QByteArray("<comdll><error code=\"100\">Vandrel internal error : Could not find page with id 99</error></comdll>"));
  EXPECT_FALSE(componentReplyData(replies, 4).contains("<error")) << componentReplyData(replies, 4).toStdString();
  // The document was open until the query closed it.
  EXPECT_EQ(componentReplyData(replies, 5), QByteArray("<comdll><document_open>0</document_open></comdll>"));

  // Saved: the new text, none of the preview's or the undone one; the old file as backup 001.
  const QByteArray saved = testsupport::readFile(document);
  EXPECT_TRUE(saved.contains(">Saved<")) << saved.toStdString();
  EXPECT_TRUE(saved.contains(">Headline<") && saved.contains(">Price<")) << saved.toStdString();
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("docs/.VandrelBackup/x.indd.001"))), indesigntest::changeRequestDocument());
  const QStringList activations = testsupport::filesIn(home.path(QStringLiteral("activate")));
  ASSERT_EQ(activations.size(), 1);
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("activate/")) + activations[0]),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vandrelactivate type=\"indesign\" name=\"x.indd\"  "
            "newitemcode=\"2:2,\" path=\"" + document.toUtf8() + "\"/>");
  actiontest::ServiceHome::stop(vandrel);
}

}  // namespace
