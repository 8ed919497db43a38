// The Import action in the real program: an order list fetches its jobs from
// the archive into another flow, a job-ad delivery becomes one document and
// one PDF per order, an activation document and a trigger take waiting files
// into their flow (a path outside the configured folders is refused), and a
// stored link is posted to the fake of Quorvane.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"

#include "app/cipher/PasswordCipher.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;
// Attributes spliced into a flow's settings; these three differ in the extension filter alone, so
// the name of a dropped file must fit the flow it is meant for.
const QByteArray anyName = "extension=\"*\" nopccheck=\"1\" pnall=\"1\"";
const QByteArray textFiles = "extension=\"*.TXT\" nopccheck=\"1\" pnall=\"1\"";
const QByteArray xmlFiles = "extension=\"*.XML\" nopccheck=\"1\" pnall=\"1\"";
// Folder 1 is the out folder, where the tests look for whatever a flow has moved on.
const QByteArray moveToOut = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>";

QString fixture(const QString& name) {
  return testsupport::sourceDir() + QStringLiteral("/tests/actions/fixtures/import/") + name;
}
// Reads the expected output, which is compared byte for byte, line ends included.
QByteArray golden(const char* name) {
  return readFile(testsupport::sourceDir() + QStringLiteral("/tests/actions/golden/import/") + QLatin1String(name));
}

// Folders 4 to 9 are the flows' hot folders, 10 on the plain folders below.
class ImportHome : public ServiceHome {
 public:
  // The order here fixes the folder numbers, so moving or inserting a name shifts the ids written
  // into the action strings of the tests. With six flows archive is 10, adsource 11, adout 12 and
  // waiting 13; with one flow they are 5 to 8.
  static inline const QStringList plainFolders{QStringLiteral("archive"), QStringLiteral("adsource"),
                                               QStringLiteral("adout"), QStringLiteral("waiting")};
  void write(const std::vector<const CheckCase*>& cases, const QByteArray& root = {}) const {
    QByteArray folders;
    // The flows' hot folders take the numbers from 4 on, one per case, so the plain folders start
    // right after them: one case gives 5, six cases give 10.
    int id = int(cases.size()) + 4;
    for (const QString& name : plainFolders) {
      QDir().mkpath(path(name));
      folders += "<folder id=\"" + QByteArray::number(id++) + "\" name=\"" + path(name).toUtf8() + "/\"/>\n";
    }
    // Created on disk but given no folder entry, so paths into it lie outside the configured
    // folders.
    QDir().mkpath(path(QStringLiteral("secret")));
    writeSettings(cases, root, folders);
  }
  // Waits for the file to exist and says nothing about its content, which callers read and compare
  // themselves.
  bool arrives(const QString& relative) const {
    return eventually([&] { return QFileInfo::exists(path(relative)); });
  }
  // Looks for the exact file name in the fail folder; a file kept there under a changed name would
  // not count.
  bool failed(const QString& name) const {
    return eventually([&] { return filesIn(path(QStringLiteral("fail"))).contains(name); });
  }
  // Takes a path relative to the home folder, so it also serves for data files such as the font
  // list.
  QByteArray logText(const char* name) const { return readFile(path(QLatin1String(name))); }
};

TEST(ImportService, OrderListsJobAdsAndActivationsThroughTheProgram) {
  ImportHome home;
  // Alternate folder 10 is archive, where the jobs are looked up, and destination 5 is the hot
  // folder of the Jobs flow. A fetched job therefore passes through a second flow before it
  // reaches out.
  const CheckCase orders{"Orders", textFiles, "",
                         "<action type=\"Import\" importtype=\"0\" usealternate=\"1\" altdestinationfolderid=\"10\" "
                         "destinationfolderid=\"5\"/>",
                         {}};
  const CheckCase jobs{"Jobs", anyName, "", moveToOut, {}};
  // Media files come from folder 11, adsource, and results go to folder 12, adout. $id1103 is the
  // order number, which keeps the results of two orders in one header apart: ad_111 and ad_222.
  const CheckCase ads{"Ads", textFiles, "",
                      "<action type=\"Import\" importtype=\"1\" usealternate=\"1\" altdestinationfolderid=\"11\" "
                      "destinationfolderid=\"12\" importfilename=\"ad_$id1103\"/>",
                      {}};
  const CheckCase activate{"Activate", xmlFiles, "",
                           "<action type=\"Import\" importtype=\"4\" usealternate=\"1\" altdestinationfolderid=\"13\" "
                           "destinationfolderid=\"8\"/>",
                           {}};
  const CheckCase pages{"Pages", actiontest::noProjectCode, "mirror=\"3\"", moveToOut, {}};
  // $filetitle is the trigger's name without its extension, so t1.txt searches waiting for
  // ^z_t1\.pdf. Destination 8 is the hot folder of Pages, the same one the Activate flow feeds.
  const CheckCase trigger{"Trigger", textFiles, "",
                          "<action type=\"Import\" importtype=\"5\" usealternate=\"1\" altdestinationfolderid=\"13\" "
                          "destinationfolderid=\"8\" findfile=\"1\" regex=\"^z_$filetitle\\.pdf\"/>",
                          {}};
  // The position in this list decides the hot folder numbers: Orders 4, Jobs 5, Ads 6, Activate 7,
  // Pages 8, Trigger 9. Reordering it would send files to other flows.
  home.write({&orders, &jobs, &ads, &activate, &pages, &trigger});
  // Archived jobs lie in a sub folder named after the last two digits of their number, 78 for
  // 12345678.
  testsupport::writeFile(home.path(QStringLiteral("archive/78/12345678")), "job 12345678");
  testsupport::writeFile(home.path(QStringLiteral("archive/01/00000001")), "job 00000001");
  ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("AD123.pdf")), home.path(QStringLiteral("adsource/AD123.pdf"))));
  testsupport::writeFile(home.path(QStringLiteral("waiting/x.pdf")), "waiting x");
  testsupport::writeFile(home.path(QStringLiteral("waiting/y.pdf")), "waiting y");
  testsupport::writeFile(home.path(QStringLiteral("waiting/sub/z_t1.pdf")), "waiting z");
  testsupport::writeFile(home.path(QStringLiteral("secret/passwd.pdf")), "secret");
  // The link itself sits in a configured folder while its target does not, which separates a check
  // of the written path from a check of where it leads.
  ASSERT_TRUE(QFile::link(home.path(QStringLiteral("secret/passwd.pdf")), home.path(QStringLiteral("waiting/link.pdf"))));
  VandrelProcess vandrel(home.folder(), serviceArguments);

  // Order list: two orders fetched into the Jobs flow (which moves them on),
  // one missing in the archive, one line with a format error that stays.
  home.drop(QStringLiteral("orders.txt"), "12345678;first\r\n00000001;second\r\nbad line\r\n99999999;missing\r\n", "Orders");
  EXPECT_TRUE(home.arrives(QStringLiteral("out/12345678")));
  EXPECT_TRUE(home.arrives(QStringLiteral("out/00000001")));
  EXPECT_EQ(readFile(home.path(QStringLiteral("out/00000001"))), QByteArray("job 00000001"));
  EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("archive/78/12345678")))) << "copied, not moved";
  ASSERT_TRUE(home.failed(QStringLiteral("orders.txt"))) << home.userLog().toStdString();
  // Just the line with the format error is kept, ended by \n instead of \r\n. The well-formed
  // order missing from the archive is not written back; it shows up in failed.log instead.
  EXPECT_EQ(readFile(home.path(QStringLiteral("fail/orders.txt"))), QByteArray("bad line\n"));
  EXPECT_TRUE(eventually([&] { return home.userLog().contains(QStringLiteral("Position 9 should contain semicolon")); }));
  EXPECT_TRUE(eventually([&] { return home.logText("failed.log").contains("99999999"); }))
      << home.logText("failed.log").constData();
  // One entry per fetched order, under the name of the list: two of its four lines succeeded.
  EXPECT_EQ(home.logText("finished.log").count("Imported ZI Zavevazo\torders.txt"), 2);

  // Job ad: one document and one PDF per order of the header.
  ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("AD123.pdf.txt")), home.path(QStringLiteral("staging/AD123.pdf.txt"))));
  // The header's name without .txt, AD123.pdf, is the media file looked up in adsource.
  home.moveIn(home.path(QStringLiteral("staging/AD123.pdf.txt")), "Ads");
  ASSERT_TRUE(home.arrives(QStringLiteral("adout/ad_222.xml"))) << home.userLog().toStdString();
  ASSERT_TRUE(home.arrives(QStringLiteral("adout/ad_111.xml")));
  EXPECT_EQ(readFile(home.path(QStringLiteral("adout/ad_111.xml"))), golden("ad_111.xml"));
  EXPECT_EQ(readFile(home.path(QStringLiteral("adout/ad_222.xml"))), golden("ad_222.xml"));
  const QByteArray media = readFile(fixture(QStringLiteral("AD123.pdf")));
  // Both orders get the whole media file, byte for byte the same.
  EXPECT_EQ(readFile(home.path(QStringLiteral("adout/ad_111.pdf"))), media);
  EXPECT_EQ(readFile(home.path(QStringLiteral("adout/ad_222.pdf"))), media);
  // Two documents and two PDFs, and nothing left over beside them.
  EXPECT_EQ(filesIn(home.path(QStringLiteral("adout"))).size(), 4);
  // This action does not set deleteimported, so the media file stays in its source folder.
  EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("adsource/AD123.pdf"))));

  // Activation: the named waiting file enters the Pages flow and is moved on.
  home.drop(QStringLiteral("go.xml"), "<activate path=\"x.pdf\"/>", "Activate");
  // The bare name x.pdf is looked up in folder 13, waiting. The file then goes through the Pages
  // hot folder, so its arrival in out shows that both flows have run.
  ASSERT_TRUE(home.arrives(QStringLiteral("out/x.pdf"))) << home.userLog().toStdString();
  EXPECT_EQ(readFile(home.path(QStringLiteral("out/x.pdf"))), QByteArray("waiting x"));
  // Polled because the source may still be there for a moment after the file has arrived.
  EXPECT_TRUE(eventually([&] { return !QFileInfo::exists(home.path(QStringLiteral("waiting/x.pdf"))); }));
  home.drop(QStringLiteral("full.xml"),
            "<activate path=\"" + home.path(QStringLiteral("waiting/y.pdf")).toUtf8() + "\" name=\"renamed.pdf\"/>",
            "Activate");
  // Here the path is absolute and the name attribute sets the name under which the file enters the
  // Pages flow.
  ASSERT_TRUE(home.arrives(QStringLiteral("out/renamed.pdf"))) << home.userLog().toStdString();
  EXPECT_EQ(readFile(home.path(QStringLiteral("out/renamed.pdf"))), QByteArray("waiting y"));

  // A trigger activates the file its name leads to (found in a sub folder);
  // the trigger itself is kept in the fail folder.
  home.drop(QStringLiteral("t1.txt"), "trigger", "Trigger");
  ASSERT_TRUE(home.arrives(QStringLiteral("out/z_t1.pdf"))) << home.userLog().toStdString();
  EXPECT_EQ(readFile(home.path(QStringLiteral("out/z_t1.pdf"))), QByteArray("waiting z"));
  EXPECT_TRUE(home.failed(QStringLiteral("t1.txt")));
  home.drop(QStringLiteral("t2.txt"), "trigger", "Trigger");
  // t2.txt leads to z_t2.pdf, which exists nowhere under waiting.
  EXPECT_TRUE(eventually([&] { return home.userLog().contains(QStringLiteral("No matching file found")); }));

  // Paths outside the configured folders are refused, also through a link.
  home.drop(QStringLiteral("hostile.xml"),
            "<activate path=\"" + home.path(QStringLiteral("secret/passwd.pdf")).toUtf8() + "\"/>", "Activate");
  home.drop(QStringLiteral("linked.xml"), "<activate path=\"link.pdf\"/>", "Activate");
  // Both activations must have reached the fail folder before the checks below that nothing
  // arrived in out; made earlier, those would pass simply because the work had not been done yet.
  ASSERT_TRUE(home.failed(QStringLiteral("hostile.xml")));
  ASSERT_TRUE(home.failed(QStringLiteral("linked.xml")));
  const QString outside = QStringLiteral("Activation path ") + home.path(QStringLiteral("secret/passwd.pdf")) +
                          QStringLiteral(" lies outside every hot folder and search folder");
  EXPECT_TRUE(eventually([&] { return home.userLog().contains(outside); })) << home.userLog().toStdString();
  // The message quotes the path as the activation wrote it, link.pdf, and not the target of the
  // link.
  EXPECT_TRUE(eventually(
      [&] { return home.userLog().contains(QStringLiteral("Activation path link.pdf lies outside every hot folder")); }));
  EXPECT_EQ(readFile(home.path(QStringLiteral("secret/passwd.pdf"))), QByteArray("secret"));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("out/passwd.pdf"))));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("out/link.pdf"))));
  // The program's temporary folder has to end up empty after successes and failures alike.
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("TEMP"))).isEmpty(); }));
  ServiceHome::stop(vandrel);
}

// The root attributes of a service that talks to the fake, and its project list.
QByteArray quorvaneRoot(const testsupport::FakeService& fake) {
  // The port is taken from the running fake, so the fake must exist before the settings are
  // written. The password goes into passwordc2 in its encoded form.
  return "hostname=\"127.0.0.1\" port=\"" + QByteArray::number(fake.port()) +
         "\" quorvanefolder=\"/vandrel/\" username=\"vandrel\" passwordc2=\"" +
         encodePassword(QStringLiteral("pw")).toLatin1() + "\"";
}
// The filename_text values tie project codes in file names to projects: SPR leads to project 11
// and PAG to project 13, both in group 7.
const QByteArray projectList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\"/>\n"
    " <PROJECT name=\"Catalogue\" filename_text=\"PAG\" id=\"13\" project_group_id=\"7\"/>\n"
    "</Quorvane>\n";

TEST(ImportService, AStoredLinkIsPostedToQuorvaneAndTheFileDelivered) {
  // Declared before the program so that it is destroyed after it and can answer for as long as the
  // program runs.
  testsupport::FakeService fake;
  ImportHome home;
  // The ranges count from 0 and include both ends, so SPR12345.pdf gives project code SPR and item
  // code 12345. The pattern becomes ^12345_hi and still finds 12345_HI.pdf, so case is ignored.
  // With one flow, folder 8 is waiting.
  const CheckCase link{"Link", "extension=\"*.PDF\" pcfrom=\"0\" pcto=\"2\" pnfrom=\"3\" pnto=\"7\"", "",
                       "<action type=\"Import\" importtype=\"2\" usealternate=\"1\" altdestinationfolderid=\"8\" "
                       "destinationfolderid=\"1\" findfile=\"1\" regex=\"^$itemcode_hi\" link=\"$fullpath\" "
                       "searchtext=\"HOME/WAITING/\" replacetext=\"https://media.example/\" createxml=\"1\" "
                       "storeid=\"42\"/>",
                       {}};
  home.write({&link}, quorvaneRoot(fake));
  testsupport::writeFile(home.path(QStringLiteral("Projects.XML")), projectList);
  testsupport::writeFile(home.path(QStringLiteral("waiting/12345_HI.pdf")), "high resolution");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("SPR12345.pdf"), "low resolution", "Link");
  // The dropped low resolution file is what gets delivered; the waiting file it leads to supplies
  // the link.
  ASSERT_TRUE(home.arrives(QStringLiteral("out/SPR12345.pdf"))) << home.userLog().toStdString();
  QList<QJsonObject> posts;
  ASSERT_TRUE(eventually([&] {
    // Assigned to the outer list so that the requests seen by the successful poll are still there
    // for the check of the body.
    posts = fake.requestsTo(QStringLiteral("xmlimport.rez"), QStringLiteral("POST"));
    return !posts.isEmpty();
  }));
  // Group and project come from Projects.XML, the alias from the file name and property 42 from
  // storeid. The link is the waiting file's path in lower case, with the folder part replaced by
  // the address.
  EXPECT_EQ(testsupport::FakeService::body(posts.front()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorvane_Import "
            "xmlns=\"http://quorvane.net/schemas/Quorvane_Import\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><project_groups>\t\t\t<project_group id=\"7\" "
            "name=\"Magazines\"><projects><project name=\"Spring\" vandrel_identity_id=\"SPR\"><items>\t\t\t\t"
            "<item item_alias=\"12345\" status=\"0\"><item_properties>\t\t\t\t\t<item_property "
            "item_property_id=\"42\" data=\"https://media.example/12345_hi.pdf\"/>\t\t\t</item_properties></item>"
            "</items></project></projects></project_group></project_groups></Quorvane_Import>");
  // Stopped before itemCodes.dat is read, so one read is enough and the file cannot change
  // underneath it.
  ServiceHome::stop(vandrel);
  bool stored = false;
  for (const QString& line : testsupport::readLines(home.path(QStringLiteral("DB files/itemCodes.dat")))) {
    stored = stored || line.contains(QStringLiteral("https://media.example/12345_hi.pdf"));
  }
  EXPECT_TRUE(stored);
}

TEST(ImportService, JobAdOriginalsAndHostileNames) {
  ImportHome home;
  // The pattern x fits the publication X regardless of case and picks the one that gets the
  // original. With two flows, 7 is adsource and 8 is adout; $id1124_ turns into X_ in front of the
  // media file's name.
  const CheckCase originals{"Originals", textFiles, "",
                            "<action type=\"Import\" importtype=\"1\" usealternate=\"1\" altdestinationfolderid=\"7\" "
                            "destinationfolderid=\"8\" outputoriginal=\"1\" regex=\"x\" deleteimported=\"1\" "
                            "originaloutputfilename=\"orig_$id1124_\" importfilename=\"ad_$id1103\"/>",
                            {}};
  // A second flow keeps the folder numbers the action refers to.
  const CheckCase fonts{"Fonts", anyName, "", "<action type=\"Import\" importtype=\"6\" destinationfolderid=\"9\"/>", {}};
  home.write({&originals, &fonts}, "indesignfonts=\"HOME/waiting/\"");
  // The four media files share the same bytes, so it is the names in adout that tell which header
  // a result belongs to.
  const QByteArray media = readFile(fixture(QStringLiteral("AD123.pdf")));
  for (const char* name : {"AD9.pdf", "AD8.pdf", "AD7.pdf", "AD6.pdf"}) {
    testsupport::writeFile(home.path(QStringLiteral("adsource/") + QLatin1String(name)), media);
  }
  // X and Y each have an order number and a width. Once X has been served with the original, its
  // key is left out, and the values of Y, 901 and 2, remain for the order.
  const QByteArray both = "MNF.BureauOrdrenummer:X=900,Y=901\r\nMNF.Publikation:X,Y\r\nMNF.Bredde:X=1,Y=2\r\n";
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("AD9.pdf.txt"), both, "Originals");
  home.drop(QStringLiteral("AD8.pdf.txt"), "MNF.BureauOrdrenummer:X=800\nMNF.Publikation:X\n", "Originals");
  home.drop(QStringLiteral("AD7.pdf.txt"), "MNF.Tlf:1\n", "Originals");
  home.drop(QStringLiteral("AD6.pdf.txt"), "MNF.BureauOrdrenummer:../../evil\n", "Originals");

  // X is given the original; the order is built from the other key.
  ASSERT_TRUE(home.arrives(QStringLiteral("adout/ad_901.xml"))) << home.userLog().toStdString();
  const QByteArray document = readFile(home.path(QStringLiteral("adout/ad_901.xml")));
  EXPECT_TRUE(document.contains("item_property_id=\"1103\" data=\"901\"")) << document.constData();
  EXPECT_TRUE(document.contains("item_property_id=\"1105\" data=\"2\""));
  EXPECT_EQ(readFile(home.path(QStringLiteral("adout/ad_901.pdf"))), media);
  EXPECT_EQ(readFile(home.path(QStringLiteral("adout/orig_X_AD9.pdf"))), media);
  // The header is delivered next to the original, unchanged and still with both keys.
  EXPECT_EQ(readFile(home.path(QStringLiteral("adout/orig_X_AD9.pdf.txt"))), both);
  // Only an original: no order, no document.
  ASSERT_TRUE(home.arrives(QStringLiteral("adout/orig_X_AD8.pdf.txt")));
  EXPECT_TRUE(home.arrives(QStringLiteral("adout/orig_X_AD8.pdf")));
  // deleteimported removes the media file after a successful import, also for AD8, where just an
  // original was delivered.
  EXPECT_TRUE(eventually([&] { return !QFileInfo::exists(home.path(QStringLiteral("adsource/AD9.pdf"))); }));
  EXPECT_TRUE(eventually([&] { return !QFileInfo::exists(home.path(QStringLiteral("adsource/AD8.pdf"))); }));

  // AD7 has no order field at all. AD6 has one, but its value would put path separators into the
  // target name, so that import fails as well.
  ASSERT_TRUE(home.failed(QStringLiteral("AD7.pdf.txt")));
  ASSERT_TRUE(home.failed(QStringLiteral("AD6.pdf.txt")));
  // The log lines report the moves, so they may follow the files' arrival.
  EXPECT_TRUE(eventually(
      [&] { return home.userLog().contains(QStringLiteral("AD7.pdf.txt contains no orders (BureauOrdrenummer)")); }));
  EXPECT_TRUE(eventually(
      [&] { return home.userLog().contains(QStringLiteral("Illegal target file name 'ad_../../evil.xml'")); }))
      << home.userLog().toStdString();
  EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("adsource/AD7.pdf")))) << "a failed import deletes nothing";
  // The exact list also shows that the orders 900 and 800, whose key X went to the original, made
  // no documents.
  EXPECT_EQ(filesIn(home.path(QStringLiteral("adout"))),
            (QStringList{"ad_901.pdf", "ad_901.xml", "orig_X_AD8.pdf", "orig_X_AD8.pdf.txt", "orig_X_AD9.pdf",
                         "orig_X_AD9.pdf.txt"}));
  // The list above covers adout; these two look one level up, in the home folder.
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("evil.xml"))));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("evil.pdf"))));
  ServiceHome::stop(vandrel);
}

TEST(ImportService, AFontJoinsTheLibraryOnceAndInDesignsOlderCopyGoes) {
  ImportHome home;
  // The destination is the library folder ("waiting", folder 8).
  const CheckCase fonts{"Fonts", anyName, "", "<action type=\"Import\" importtype=\"6\" destinationfolderid=\"8\"/>", {}};
  home.write({&fonts}, "indesignfonts=\"HOME/waiting/\"");
  const QByteArray font = readFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  // The test depends on the DejaVu font being installed at this path. An unreadable file would
  // come back empty, and the test stops here instead of importing nothing.
  ASSERT_FALSE(font.isEmpty());
  // The copy InDesign was given earlier, under another name.
  const QString older = home.path(QStringLiteral("Adobe/Fonts/Vandrel/old-dejavu.ttf"));
  // The same bytes under a different name, so the older copy can be recognised by the font it
  // holds and not by its file name.
  testsupport::writeFile(older, font);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("Sans.ttf"), font, "Fonts");
  ASSERT_TRUE(home.arrives(QStringLiteral("waiting/Sans.ttf"))) << home.userLog().toStdString();
  EXPECT_EQ(readFile(home.path(QStringLiteral("waiting/Sans.ttf"))), font);
  EXPECT_TRUE(eventually([&] { return !QFileInfo::exists(older); }));
  EXPECT_TRUE(eventually([&] {
    // The list records the font by its full path in the library folder.
    return home.logText("DB files/fontlist.dat").contains(home.path(QStringLiteral("waiting/Sans.ttf")).toUtf8());
  }));
  // The same font again adds nothing; a file that is no font fails.
  home.drop(QStringLiteral("Sans.ttf"), font, "Fonts");
  // The first import left one entry, so a count of 2 proves that the second drop has been handled.
  // Without this wait the check that waiting holds a single file could pass too early.
  EXPECT_TRUE(eventually([&] { return home.logText("finished.log").count("Imported Import font") == 2; }))
      << home.logText("finished.log").toStdString();
  EXPECT_EQ(filesIn(home.path(QStringLiteral("waiting"))), QStringList{QStringLiteral("Sans.ttf")});
  // The extension is right but the content is four plain letters: what counts is whether the file
  // can be read as a font.
  home.drop(QStringLiteral("font.ttf"), "font", "Fonts");
  EXPECT_TRUE(home.failed(QStringLiteral("font.ttf")));
  EXPECT_TRUE(home.userLogShows(QStringLiteral("font.ttf is not a font (error 2)"))) << home.userLog().toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("waiting/font.ttf"))));
  // Neither the accepted nor the failed files may stay behind in the hot folder.
  EXPECT_EQ(filesIn(home.path(QStringLiteral("in-Fonts"))), QStringList());
  ServiceHome::stop(vandrel);
}

TEST(ImportService, AnInDesignPageTriggerActivatesTheStoredDocument) {
  testsupport::FakeService fake;
  ImportHome home;
  // Characters 0 to 2 are the project code and 3 to 6 the item code, so PAG0007.txt asks for item
  // 0007 of PAG. Destination 5 is the hot folder of the Documents flow.
  const CheckCase trigger{"Trigger", "extension=\"*.TXT\" pcfrom=\"0\" pcto=\"2\" pnfrom=\"3\" pnto=\"6\"", "",
                          "<action type=\"Import\" importtype=\"8\" destinationfolderid=\"5\"/>", {}};
  const CheckCase documents{"Documents", "extension=\"*.INDD\" nopccheck=\"1\" pnfrom=\"3\" pnto=\"6\"",
                            "mirror=\"3\"", moveToOut, {}};
  home.write({&trigger, &documents}, quorvaneRoot(fake));
  testsupport::writeFile(home.path(QStringLiteral("Projects.XML")), projectList);
  const QString document = home.path(QStringLiteral("waiting/catalogue.indd"));
  testsupport::writeFile(document, "indesign document");
  // A tab-separated record that starts with the item code, the project code and the project's id
  // from Projects.XML. Later 123 is followed by the path of the document and 125 by its stored
  // name. It is written before the program starts.
  testsupport::writeFile(home.path(QStringLiteral("DB files/itemCodes.dat")),
                         "0007\tPAG\t13\t" + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "\t123\t" +
                             document.toUtf8() + "\t125\tPAG0007.indd\r\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("PAG0007.txt"), "trigger", "Trigger");
  // A project without pages: the item code of the stored name gives way to no page text.
  ASSERT_TRUE(home.arrives(QStringLiteral("out/PAG.indd"))) << home.userLog().toStdString();
  // The content shows that the document from waiting was delivered and not the trigger, whose text
  // is different.
  EXPECT_EQ(readFile(home.path(QStringLiteral("out/PAG.indd"))), QByteArray("indesign document"));
  EXPECT_TRUE(home.failed(QStringLiteral("PAG0007.txt"))) << "the trigger is kept in the fail folder";
  // The name parses just as well, but no record exists for item 0008, so the search ends in a
  // message that names both codes.
  home.drop(QStringLiteral("PAG0008.txt"), "trigger", "Trigger");
  EXPECT_TRUE(eventually([&] {
    return home.userLog().contains(QStringLiteral("No information stored for projectcode 'PAG' with itemcode '0008'"));
  })) << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
}

}  // namespace
