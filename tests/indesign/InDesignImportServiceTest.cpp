// The Import action's InDesign types in the real program on the InDesign
// stand-in: type 3 writes one import document per page, named by the page
// item codes, equal to the golden files; type 7 sends one copy of the
// document per language layer into the destination folder's flow. Page
// names the document cannot have, and copies no template takes, send the
// file to its retry.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "app/cipher/PasswordCipher.h"
#include "support/PdfChecks.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

QByteArray importFixture(const char* name) {
  return readFile(testsupport::sourceDir() + QStringLiteral("/tests/indesign/fixtures/") + QLatin1String(name));
}

QByteArray importGolden(const char* name) {
  return readFile(testsupport::sourceDir() + QStringLiteral("/tests/indesign/golden/") + QLatin1String(name));
}

// "PRJ_12-13.indd": project code PRJ, item code 12-13.
const QByteArray projectAndItemCode =
    "extension=\"*.INDD\" pcfrom=\"0\" pcto=\"2\" nopccheck=\"0\" pnfrom=\"4\" pnto=\"8\" canoverlap=\"0\"";
const QByteArray wholeNameItemCode = "extension=\"*.INDD\" nopccheck=\"1\" pnall=\"1\" canoverlap=\"0\"";
const QByteArray leaveFileInPlace = "mirror=\"3\"";

// The service talks to the fake Quorvane, whose project list has project
// PRJ (id 11) in group 7.
QByteArray quorvaneRoot(const testsupport::FakeService& quorvane) {
  return "hostname=\"127.0.0.1\" port=\"" + QByteArray::number(quorvane.port()) +
         "\" quorvanefolder=\"/vandrel/\" username=\"vandrel\" passwordc2=\"" +
         encodePassword(QStringLiteral("pw")).toLatin1() + "\"";
}
void writeProjects(const actiontest::ServiceHome& home) {
  testsupport::writeFile(
      home.path(QStringLiteral("Projects.XML")),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
      " <PROJECTGROUP name=\"Books\" id=\"7\"/>\n"
      " <PROJECT name=\"Project\" filename_text=\"PRJ\" id=\"11\" project_group_id=\"7\"/>\n"
      "</Quorvane>\n");
}

// A language layer switch and a language insertion before the extension.
QByteArray languageLayersDocument() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<indesign-document version="1">
  <layer name="Text" visible="1"/>
  <layer name="en" visible="1"/>
  <layer name="fr" visible="0"/>
  <layer name="de" visible="0"/>
  <page id="1" name="1" section="" bounds="0 0 841.89 595.28">
    <frame id="11" bounds="20 20 100 300" layer="Text" capacity="100"><range>Text</range></frame>
  </page>
</indesign-document>
)";
}

TEST(InDesignImportService, PagesBecomeImportDocumentsAndLanguagesBecomeCopies) {
  // The project list comes from Quorvane: the fake service.
  testsupport::FakeService quorvane;
  actiontest::ServiceHome home;
  // Type 3 into "out", then the document moves on to "notify".
  const CheckCase pages{
      "Import",
      projectAndItemCode,
      "",
      "<action type=\"Import\" importtype=\"3\" destinationfolderid=\"1\" indesignpagenumlength=\"4\"/>"
      "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\"/>",
      {}};
  // Type 7 into the flow of "in-Lang", which copies each language's file to "out".
  const CheckCase languages{"Languages",
                            wholeNameItemCode,
                            leaveFileInPlace,
                            "<action type=\"Import\" importtype=\"7\" destinationfolderid=\"6\" atforward=\"0\" "
                            "atat=\".\" atinsertleft=\"1\"/>",
                            {}};
  const CheckCase languageFlow{"Lang",
                               wholeNameItemCode,
                               leaveFileInPlace,
                               "<action type=\"MoveCopyFolder\" move=\"0\" destinationfolderid=\"1\"/>",
                               {}};
  // Type 7 into a flow that takes PDF files only: no template accepts the copies.
  const CheckCase wrongFlow{"WrongFlow", wholeNameItemCode, leaveFileInPlace,
                            "<action type=\"Import\" importtype=\"7\" destinationfolderid=\"8\" atforward=\"0\" "
                            "atat=\".\" atinsertleft=\"1\"/>",
                            {}};
  const CheckCase pdfFlow{"Pdf", "extension=\"*.PDF\" nopccheck=\"1\" pnall=\"1\"", leaveFileInPlace,
                          "<action type=\"MoveCopyFolder\" move=\"0\" destinationfolderid=\"1\"/>", {}};
  QDir().mkpath(home.path(QStringLiteral("fonts")));
  home.writeSettings({&pages, &languages, &languageFlow, &wrongFlow, &pdfFlow},
                     "indesignfonts=\"HOME/fonts/\" indesignactivation=\"HOME/in-Import/\" languageids=\";en;de;\" "
                     "itemcodeunique=\"0\" "
                     "retrytime=\"300\" minretries=\"100\" " +
                         quorvaneRoot(quorvane));
  writeProjects(home);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("PRJ_12-13.indd"), importFixture("extract.indd"), "Import");
  home.drop(QStringLiteral("BOOK-.indd"), languageLayersDocument(), "Languages");
  home.drop(QStringLiteral("MAP-.indd"), languageLayersDocument(), "WrongFlow");
  // Four pages named for a document of two: the file waits for its retry.
  home.drop(QStringLiteral("PRJ_12-15.indd"), importFixture("extract.indd"), "Import");

  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually(
      [&] { return filesIn(home.path(QStringLiteral("notify"))).contains(QStringLiteral("PRJ_12-13.indd")); }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.trace().toStdString();
  EXPECT_EQ(readFile(out + QStringLiteral("PRJ_0012.XML")), importGolden("PRJ_0012.XML"));
  EXPECT_EQ(readFile(out + QStringLiteral("PRJ_0013.XML")), importGolden("PRJ_0013.XML"));

  // The document's language layers in their order; "fr" is no language id.
  ASSERT_TRUE(eventually([&] { return filesIn(out).contains(QStringLiteral("BOOK-de.indd")); }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.trace().toStdString();
  for (const char* line : {"in-Lang/BOOK-en.indd (en)", "in-Lang/BOOK-de.indd (de)"}) {
    EXPECT_TRUE(home.trace().contains(QLatin1String(line))) << line;
  }
  EXPECT_TRUE(home.userLogShows(QStringLiteral(
      "PRJ_12-15.indd waits for its retry: InDesign Vandrel Error (0 0): Cannot name pages 12 to 15 (itemcode 12-15) "
      "indesign document has 2 pages lastdispatch ")))
      << home.userLog().toStdString();
  EXPECT_TRUE(home.userLogShows(QStringLiteral("MAP-.indd waits for its retry: InDesign Vandrel Error (0 0): "
                                               "MAP-en.indd does not match any templates in ") +
                                home.path(QStringLiteral("in-Pdf/"))))
      << home.userLog().toStdString();
  actiontest::ServiceHome::stop(vandrel);
  EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("BOOK-de.indd"), QStringLiteral("BOOK-en.indd"),
                                       QStringLiteral("PRJ_0012.XML"), QStringLiteral("PRJ_0013.XML")}));
  EXPECT_EQ(readFile(out + QStringLiteral("BOOK-en.indd")), languageLayersDocument());
  // Each page's item code keeps where the document lay, its name and its page number.
  const QByteArray items = readFile(home.path(QStringLiteral("DB files/itemCodes.dat")));
  EXPECT_TRUE(items.contains("0013\tPRJ\t11\t")) << items.toStdString();
  EXPECT_TRUE(items.contains("\t125\tPRJ_12-13.indd\t127\t2")) << items.toStdString();
}

// Convert type 13 of one page of two ("1:8,": page 1 named 8): the export
// holds that page only, under the page numbers' name, and the page's item
// code keeps the document's warnings.
TEST(InDesignImportService, SelectedPagesAreExportedAndTheirWarningsStored) {
  testsupport::FakeService quorvane;
  actiontest::ServiceHome home;
  const QByteArray selectedPages =
      "extension=\"*.INDD\" pcfrom=\"0\" pcto=\"2\" nopccheck=\"0\" pnfrom=\"4\" pnto=\"7\" canoverlap=\"0\"";
  const CheckCase exports{"Export",
                          selectedPages,
                          leaveFileInPlace,
                          "<action type=\"Convert\" converttype=\"13\" destinationfolderid=\"1\" "
                          "pdfprofile=\"[Press Quality]\" erroroutput=\"1\"/>",
                          {}};
  QDir().mkpath(home.path(QStringLiteral("fonts")));
  home.writeSettings({&exports}, "indesignfonts=\"HOME/fonts/\" itemcodeunique=\"0\" " + quorvaneRoot(quorvane));
  writeProjects(home);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // Two pages; a font that is not installed gives the document a warning.
  QByteArray document = importFixture("extract.indd");
  document.replace("<page id=\"101\"",
                   "<font postscript=\"VandrelMissing-Bold\" name=\"Vandrel Missing Bold\" "
                   "family=\"Vandrel Missing\"/>\n  <page id=\"101\"");
  home.drop(QStringLiteral("PRJ_1:8,.indd"), document, "Export");

  // Only page 1 ("A\"1" with its section's name), in a file named by its page number.
  const QString pdf = home.path(QStringLiteral("out/PRJ_1.pdf"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(pdf); }, 60'000))
      << filesIn(home.path(QStringLiteral("out"))).join(u'|').toStdString() << home.trace().toStdString();
  EXPECT_EQ(testsupport::qpdfCheckFailure(pdf), QString());
  EXPECT_TRUE(testsupport::pdfPageText(pdf, 1).contains(QStringLiteral("Second")));
  EXPECT_EQ(testsupport::pdfPageText(pdf, 2), QString());
  actiontest::ServiceHome::stop(vandrel);
  // The page's item code keeps the document's warnings.
  const QByteArray items = readFile(home.path(QStringLiteral("DB files/itemCodes.dat")));
  EXPECT_TRUE(items.contains("0008\tPRJ\t11\t")) << items.toStdString();
  EXPECT_TRUE(items.contains("\t1200\tFont VandrelMissing-Bold (Vandrel Missing Bold) not installed."))
      << items.toStdString();
}

}  // namespace
