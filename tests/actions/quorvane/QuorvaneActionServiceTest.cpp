// The actions that talk to Quorvane, run by the real program in service mode
// against the local fake of Quorvane and a local FTP server: an upload that
// is confirmed and then waits for its status, an add-project flow that waits
// for its project, a status post that Quorvane refuses once and that is
// replayed, and the Creo renaming.
#include "app/cipher/Md5Crc.h"
#include "support/FtpFlowSettings.h"
#include "support/PdfFixture.h"
#include "support/PeerProcess.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeService;
using testsupport::PeerProcess;
using testsupport::VandrelProcess;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::jsonString;

using testsupport::serviceArguments;

// The project list that writeSettings() stores as Projects.XML before the program starts. Spring
// has no page ranges, while Pages has 1-8 and 17-24, 16 pages in all. No project has the code NEW,
// which is why files named NEW... make the AddProject action ask for one. The AddProject tests
// also give this list to the fake.
const QByteArray springList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <STATUSCODE name=\"Approved\" id=\"3\"/>\n"
    " <STATUSCODE name=\"Printed\" id=\"8\"/>\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\" statuscodes=\"3,8\"/>\n"
    " <PROJECT name=\"Pages\" filename_text=\"PAG\" id=\"13\" project_group_id=\"7\">"
    "<PAGE pagefrom=\"1\" pageto=\"8\"/><PAGE pagefrom=\"17\" pageto=\"24\"/></PROJECT>\n"
    "<!--NEW-->\n"
    "</Quorvane>\n";

// Uploads the file with the status "Approved" and keeps it for the next action.
const QByteArray copyToQuorvane =
    "<action type=\"MoveCopyQuorvane\" move=\"0\" uploadtype=\"2\" setstatus=\"1\" statusid=\"3\"/>\n";

// Project code in characters 0-2, item code in 3-7.
const QByteArray jobsTemplate =
    "<template name=\"Jobs\" id=\"1\" extension=\"*.pdf\" pcfrom=\"0\" pcto=\"2\" pnfrom=\"3\" pnto=\"7\"/>";

// Reads an expected message from the fixtures folder. Tests compare posts with it byte for byte,
// so values that change from run to run have to be replaced first.
QByteArray sample(const char* name) {
  return testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/actions/fixtures/quorvane/") +
                               QLatin1String(name));
}

// Gives each test a program folder of its own. The steps have a fixed order: start the fake, write
// the settings with its port, start the program, wait for the trace that folder monitoring begins,
// and only then drop files. Results come from another process, so tests poll for them with
// eventually() and do not read just once.
class QuorvaneActions : public ::testing::Test {
 protected:
  QuorvaneActions() {
    // "staging" lies outside both hot folders, so that drop() can write there unseen. "ftp" is the
    // root handed to the FTP server in the tests that upload.
    for (const char* folder : {"demo/In", "demo/In2", "demo/Out", "demo/Failed", "staging", "ftp"}) {
      QDir().mkpath(home_.path() + QLatin1Char('/') + QLatin1String(folder));
    }
  }
  QString path(const QString& name) const { return home_.file(name); }
  QString in() const { return path(QStringLiteral("demo/In")); }
  QString in2() const { return path(QStringLiteral("demo/In2")); }
  QString out() const { return path(QStringLiteral("demo/Out")); }
  QString failed() const { return path(QStringLiteral("demo/Failed")); }
  QString db(const QString& name) const { return path(QStringLiteral("DB files/") + name); }
  // Reads the log afresh on each call, so it can be used inside a polling condition.
  QString userLog() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("Vandrel.log")))); }
  // Failure lines follow the file's move to the fail folder: wait for them.
  bool userLogShows(const QString& line) const {
    return testsupport::eventually([&] { return userLog().contains(line); });
  }

  // A flow In -> template -> `actions` (folder 2 is Out), Quorvane at
  // `quorvanePort`, the service's FTP server at `ftpPort`; with
  // `secondActions` a second flow In2 -> template -> `secondActions`.
  void writeSettings(int quorvanePort, const QByteArray& actions, const QByteArray& definition = jobsTemplate,
                     int ftpPort = 21, const QByteArray& secondActions = {}) const {
    // Has to run before the program is started and after the fake is up, because the port goes
    // into the settings. Tests that upload nothing leave the FTP port at 21 and start no server
    // for it.
    testsupport::QuorvaneFlowSettings flow;
    flow.port = quorvanePort;
    flow.definition = definition;
    flow.actions = actions;
    flow.secondActions = secondActions;
    flow.rootAttributes = testsupport::localFtpAttributes(ftpPort, "/");
    testsupport::writeFile(path(QStringLiteral("Vandrel.XML")), testsupport::quorvaneSettingsFile(home_.path(), flow));
    testsupport::writeFile(path(QStringLiteral("Projects.XML")), springList);
  }

  // Files appear whole: written beside the hot folder, then renamed into it.
  void drop(const QString& name, const QByteArray& content, const QString& folder = {}) const {
    const QString staged = path(QStringLiteral("staging/") + name);
    testsupport::writeFile(staged, content);
    // QFile::rename does not replace an existing file. A name can therefore be dropped into the
    // same folder again only after the program has taken the earlier file away. ASSERT_TRUE leaves
    // just this function, which is why it returns void.
    ASSERT_TRUE(QFile::rename(staged, (folder.isEmpty() ? in() : folder) + QLatin1Char('/') + name));
  }

  // The bodies of the posts to `script` that hold `marker`.
  static QList<QByteArray> posts(const FakeService& fake, const QString& script, const QByteArray& marker = {}) {
    QList<QByteArray> found;
    for (const QJsonObject& post : fake.requestsTo(script, QStringLiteral("POST"))) {
      const QByteArray body = FakeService::body(post);
      // An empty marker is contained in any body, so leaving it out gives the posts to the script
      // without a filter.
      if (body.contains(marker)) found << body;
    }
    return found;
  }

  // Looks up the copies of messages that the program keeps in its "packages" folder. The pattern
  // may hold wildcards, and the names come back sorted.
  QStringList packageCopies(const QString& pattern) const {
    return QDir(path(QStringLiteral("packages"))).entryList({pattern}, QDir::Files, QDir::Name);
  }

  // Ends the program and expects a clean exit code of 0. Tests that look into the "DB files"
  // folder call this first, so that no running program is still changing those files.
  static void stop(VandrelProcess& vandrel) {
    vandrel.terminate();
    EXPECT_EQ(vandrel.waitForExit(), 0);
  }

  testsupport::ProgramFolder home_;
};

// The text between `before` and the next quote.
QByteArray valueAfter(const QByteArray& text, const QByteArray& before) {
  // The first match counts, so the leading text has to be exact. Looking for name=" in an entry
  // would already hit the end of filename=", which is why callers that want the folder search with
  // a space in front. Text that is not found gives an empty result.
  const qsizetype at = text.indexOf(before);
  if (at < 0) return {};
  const qsizetype start = at + before.size();
  return text.mid(start, text.indexOf('"', start) - start);
}

// The `package` element of `name` in a posted PACKAGE message.
QByteArray packageEntry(const QByteArray& message, const QByteArray& name) {
  const qsizetype at = message.indexOf("<package filename=\"" + name + "\"");
  if (at < 0) return {};
  // The closing tag is not part of the result. A file that the message does not mention gives an
  // empty entry.
  return message.mid(at, message.indexOf("</package>", at) - at);
}

// Quorvane's status for a file it knows by the entry of its WAIT package.
QByteArray statusPackage(const QByteArray& entry, const QByteArray& id, int status) {
  // File name, folder, hash and guid are copied from the program's own WAIT entry. Only the
  // package id and the status code are new, so the answer refers to exactly the file that was
  // reported.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"PACKAGE\">"
         "<packages packageid=\"" + id + "\"><PACKAGE filename=\"" + valueAfter(entry, "filename=\"") + "\" name=\"" +
         valueAfter(entry, " name=\"") + "\" hash=\"" + valueAfter(entry, "hash=\"") + "\" guid=\"" +
         valueAfter(entry, "guid=\"") + "\" statuscode=\"" + QByteArray::number(status) + "\"/></packages></Quorvane>\n";
}

// Property 2 is the one the actions ask for; property 9 is there to be ignored. The value uses a
// character reference, so a later post shows whether it was decoded: it has to hold the two UTF-8
// bytes C3 A9.
const QByteArray metadataReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"METADATA\">"
    "<item><item_property item_property_id=\"2\" data=\"Blue &#xE9;\"/>"
    "<item_property item_property_id=\"9\" data=\"not asked for\"/></item></Quorvane>\n";

}  // namespace

// Follows one file through two actions. The first uploads it and sets status 3, the second holds
// it until Quorvane reports status 3. The test plays Quorvane's part by building that status from
// the guid in the WAIT message.
TEST_F(QuorvaneActions, AnUploadIsConfirmedThenWaitsForItsStatusWhichSendsItOn) {
  FakeService fake;
  fake.control(R"({"receipts": true, "confirm_uploads": true})");
  PeerProcess ftp(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), path(QStringLiteral("ftp"))});
  writeSettings(fake.port(),
                copyToQuorvane +
                    "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\" waitstatusid=\"3\"/>",
                jobsTemplate, ftp.port());
  // The size appears again below, where size="300000" in the report is replaced before the
  // comparison.
  const QByteArray content = testsupport::randomBytes(300'000, 28);
  const QString md5 = md5OfBytes(content).toUpper();
  VandrelProcess vandrel(home_.path(), serviceArguments);
  // Dropping waits for this trace, so that the file reaches a program that is already watching its
  // folders.
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  drop(QStringLiteral("SPR12345.pdf"), content);

  // Uploaded byte for byte under its upload name, and reported.
  ASSERT_TRUE(eventually([&] { return !posts(fake, QStringLiteral("default.rez"), "name=\"FILE\"").isEmpty(); }));
  const QByteArray report = posts(fake, QStringLiteral("default.rez"), "name=\"FILE\"").front();
  // The upload name is chosen by the program, so it is taken from the report and then used to find
  // the file below the FTP root.
  const QByteArray uploadName = valueAfter(report, "uploadname=\"");
  ASSERT_FALSE(uploadName.isEmpty());
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("ftp/")) + QString::fromUtf8(uploadName)), content);
  QByteArray entry = report.mid(report.indexOf("<package filename=\"SPR12345.pdf\""));
  // Keeps the closing tag and its line break: "</package>" has 10 characters, the break is the
  // eleventh.
  entry = entry.left(entry.indexOf("</package>\n") + 11);
  // The folder, upload name, size, hash and modification time differ between runs or machines.
  // They are swapped for the fixed values in the sample, so that everything else can be compared
  // exactly.
  entry.replace(in().toUtf8() + '/', "/hot/In/").replace(uploadName, "SPR12345_20240506.pdf");
  entry.replace("size=\"300000\"", "size=\"1200\"").replace(md5.toLatin1(), "0123456789ABCDEF0123456789ABCDEF");
  // The time to replace is read from the entry itself, as the test cannot know it beforehand.
  entry.replace(valueAfter(entry, "modified=\""), "2024-05-06_07-08-09-010");
  EXPECT_EQ(entry, sample("upload-entry.xml"));

  // Confirmed: the status the upload sets is stored, and the file now waits
  // at the next action for Quorvane's status.
  ASSERT_TRUE(eventually([&] { return !posts(fake, QStringLiteral("default.rez"), "name=\"WAIT\"").isEmpty(); }));
  const QByteArray wait = posts(fake, QStringLiteral("default.rez"), "name=\"WAIT\"").front();
  const QByteArray guid = valueAfter(wait, "guid=\"");
  ASSERT_FALSE(guid.isEmpty());
  // At this point the wait has been reported but no status sent, so nothing may have reached Out
  // yet.
  EXPECT_TRUE(filesIn(out()).isEmpty());
  // The status names the file by name, folder with closing slash, hash and guid. Its code 3 equals
  // the waitstatusid of the second action, which is what releases the file.
  const QByteArray status = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"PACKAGE\">"
                            "<packages packageid=\"Q-9\"><PACKAGE filename=\"SPR12345.pdf\" name=\"" +
                            in().toUtf8() + "/\" hash=\"" + md5.toLatin1() + "\" guid=\"" + guid +
                            "\" statuscode=\"3\"/></packages></Quorvane>\n";
  fake.control("{\"updates\": [" + jsonString(status) + "]}");
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("SPR12345.pdf")}; }));
  EXPECT_EQ(testsupport::readFile(out() + QStringLiteral("/SPR12345.pdf")), content);
  stop(vandrel);
  bool stored = false;
  for (const QString& line : testsupport::readLines(db(QStringLiteral("storedStatusCodes.dat")))) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    // The first field is the item code, characters 3 to 7 of SPR12345, and the fifth is the
    // status. The size is checked first because a shorter line has no field 4.
    stored = stored || (fields.size() >= 5 && fields.at(0) == QStringLiteral("12345") && fields.at(4) == QStringLiteral("3"));
  }
  EXPECT_TRUE(stored);
}

// The code NEW is missing from the program's project list, so the files cannot go on at once. They
// wait until the project that was asked for comes back with an update from the fake.
TEST_F(QuorvaneActions, AddProjectFilesWaitForTheProjectThatTheirCustomViewDocumentAsksFor) {
  FakeService fake;
  fake.control("{\"receipts\": true, \"project_list\": " + jsonString(springList) + "}");
  writeSettings(fake.port(),
                "<action type=\"AddProject\" setprojectgroup=\"1\" projectgroup_id=\"7\" usecustomview=\"1\" "
                "pagerange=\"1\" waittime=\"0\" customviewid=\"5\" areaid=\"9\" destinationfolderid=\"2\" "
                "overwrite=\"1\"/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  // Three files of one new project arrive together.
  for (const char* name : {"NEW00004.pdf", "NEW00002.pdf", "NEW00007.pdf"}) drop(QLatin1String(name), name);
  ASSERT_TRUE(eventually([&] { return !posts(fake, QStringLiteral("xmlimport.rez"), "<customviews>").isEmpty(); }));
  EXPECT_EQ(posts(fake, QStringLiteral("xmlimport.rez"), "<customviews>").front(), sample("customview.xml"));
  // The project arrives with the next update and the files go on.
  const QStringList delivered{QStringLiteral("NEW00002.pdf"), QStringLiteral("NEW00004.pdf"), QStringLiteral("NEW00007.pdf")};
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == delivered; }));
  // Counted after the three files were delivered, so a separate request for the second or third
  // file would show up here.
  EXPECT_EQ(posts(fake, QStringLiteral("xmlimport.rez"), "<customviews>").size(), 1);
  // The file was written before the start with SPR and PAG only, so the new code proves that the
  // program has stored the updated list.
  EXPECT_TRUE(testsupport::readFile(path(QStringLiteral("Projects.XML"))).contains("filename_text=\"NEW\""));
  stop(vandrel);
}

TEST_F(QuorvaneActions, AddProjectWithThePdfsPageRangeAsksForAllItsPages) {
  FakeService fake;
  fake.control("{\"receipts\": true, \"project_list\": " + jsonString(springList) + "}");
  writeSettings(fake.port(),
                "<action type=\"AddProject\" setprojectgroup=\"1\" projectgroup_id=\"7\" usecustomview=\"1\" "
                "pagerange=\"0\" customviewid=\"5\" areaid=\"9\" destinationfolderid=\"2\" overwrite=\"1\"/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  // The PDF has 12 pages, and with pagerange="0" this count becomes the range "1-12" in the
  // request, although the file's item code is 00001.
  drop(QStringLiteral("NEW00001.pdf"), testsupport::makePdf(12));
  // The page count cannot be read from this content, so the file has to end in the fail folder
  // with a line in the user log.
  drop(QStringLiteral("BAD00001.pdf"), "not a PDF");
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("NEW00001.pdf")}; }));
  const QList<QByteArray> asked = posts(fake, QStringLiteral("xmlimport.rez"), "<customviews>");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked.front().contains("<area id=\"9\" pages=\"1-12\"/>")) << asked.front().toStdString();
  ASSERT_TRUE(eventually([&] { return filesIn(failed()).contains(QStringLiteral("BAD00001.pdf")); }));
  EXPECT_TRUE(userLog().contains(QStringLiteral("Could not open PDF BAD00001.pdf"))) << userLog().toStdString();
  stop(vandrel);
}

// Without usecustomview the request takes another way: a NEWPROJECT package to default.rez in
// place of a custom view document to xmlimport.rez.
TEST_F(QuorvaneActions, AnAddProjectFileWithoutCustomViewAsksWithANewProjectPackage) {
  FakeService fake;
  fake.control("{\"receipts\": true, \"project_list\": " + jsonString(springList) + "}");
  writeSettings(fake.port(),
                "<action type=\"AddProject\" setprojectgroup=\"1\" projectgroup_id=\"7\" destinationfolderid=\"2\" "
                "overwrite=\"1\"/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  drop(QStringLiteral("NEW00004.pdf"), "new");
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("NEW00004.pdf")}; }));
  const QList<QByteArray> asked = posts(fake, QStringLiteral("default.rez"), "name=\"NEWPROJECT\"");
  ASSERT_EQ(asked.size(), 1);
  // The group 7 comes from the action's settings, the code NEW from characters 0 to 2 of the file
  // name.
  EXPECT_TRUE(asked.front().contains("<action name=\"NEWPROJECT\" projectgroup_id=\"7\" project_code=\"NEW\" />\n"));
  stop(vandrel);
}

// Drops one file of a project with page ranges and one without. The first has to be posted and
// logged, the second has to fail, and neither may hold up the other.
TEST_F(QuorvaneActions, APublishedProjectIsPostedToKorvendaAndLogged) {
  FakeService fake;
  writeSettings(fake.port(),
                "<action type=\"Publish\" kvtitle=\"Pages issue\" kvlanguage=\"6\" kvfromtype=\"1\" kvtotype=\"1\" "
                "destinationfolderid=\"2\" "
                "overwrite=\"1\"/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders"))) << userLog().toStdString();
  drop(QStringLiteral("PAG00001.pdf"), "pages");
  // A project without page ranges cannot be published: the file fails.
  drop(QStringLiteral("SPR00001.pdf"), "spring");
  ASSERT_TRUE(eventually([&] { return filesIn(failed()).contains(QStringLiteral("SPR00001.pdf")); }));
  ASSERT_TRUE(eventually([&] { return !posts(fake, QStringLiteral("korvendapublish.rez")).isEmpty(); }));
  const QByteArray document = posts(fake, QStringLiteral("korvendapublish.rez")).front();
  EXPECT_TRUE(document.contains("<project name=\"Pages\" vandrel_identity_id=\"PAG\"><korvendapublish language=\"DE\""))
      << document.toStdString();
  // The ranges 1-8 and 17-24 are counted through without the gap, so the printed page 17 is number
  // 9 and the last is number 16.
  EXPECT_TRUE(document.contains("pagenumbers=\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\"")) << document.toStdString();
  EXPECT_TRUE(document.contains("<title>Pages issue</title>"));
  const QString log = path(QStringLiteral("publishkorvenda.log"));
  // The log is waited for separately, as the post alone does not show that its line has been
  // written.
  ASSERT_TRUE(eventually([&] { return QFile::exists(log); }));
  // Both time types are 1, immediately and never, so the three time columns stay empty but keep
  // their tabs.
  EXPECT_EQ(testsupport::readFile(log),
            "project\tproject code\ttitle\tpublish from\tpublish to\tdelete at\tlanguage\tpages\n"
            "Pages\tPAG\tPages issue\t\t\t\tDE\t1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n");
  stop(vandrel);
}

// The fake refuses the first import only. The file itself must not be held up by that: it moves to
// Out, while the status message is kept and sent again.
TEST_F(QuorvaneActions, ARefusedStatusPostIsQueuedAndReplayedBeforeLaterPosts) {
  FakeService fake;
  // The first import is answered with 70 bytes: not the 69-byte success.
  fake.control(R"({"import_mode": "long", "import_failures": 1})");
  writeSettings(fake.port(),
                "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\" setstatus=\"1\" "
                "statusid=\"3\"/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  drop(QStringLiteral("SPR12345.pdf"), "status me");
  // The file goes on; its status post is queued and posted again.
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("SPR12345.pdf")}; }));
  // This copy is written under the name of a successful retry, so once it exists both attempts
  // have been made and the posts can be counted.
  ASSERT_TRUE(eventually([&] { return !packageCopies(QStringLiteral("*createQuorvane_dummy_retrySuccess.XML")).isEmpty(); }));
  const QList<QByteArray> imports = posts(fake, QStringLiteral("xmlimport.rez"));
  // One refused post and one replay. The bodies must be the same, since the replay sends the
  // stored message and does not build a new one.
  ASSERT_EQ(imports.size(), 2);
  for (const QByteArray& body : imports) EXPECT_EQ(body, sample("status.xml"));
  EXPECT_EQ(packageCopies(QStringLiteral("*createQuorvane_dummyFailure.XML")).size(), 1);
  // The refusal is recognised by the answer and not by the HTTP status, so the logged error
  // carries the code 200.
  EXPECT_TRUE(userLog().contains(QStringLiteral("Cannot post XML to Quorvane HTTP error 200")));
  stop(vandrel);
  // Checked after the program has ended: with the only queued message delivered, no queue file may
  // be left behind.
  EXPECT_FALSE(QFile::exists(db(QStringLiteral("queudpackages.dat"))));
}

// The first action fetches metadata (uploadmetadata="2") and copies the file, so the original
// stays in In for the second action. That one posts the fetched values (uploadmetadata="1") and
// moves the file; overwrite lets it replace the copy that is already in Out.
TEST_F(QuorvaneActions, MetadataFetchedBeforeOneMoveIsPostedByTheNext) {
  FakeService fake;
  fake.control("{\"meta\": " +
               jsonString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"METADATA\">"
                          "<item><item_property item_property_id=\"2\" data=\"Blue &#xE9;\"/>"
                          "<item_property item_property_id=\"9\" data=\"not asked for\"/></item></Quorvane>\n") +
               "}");
  writeSettings(fake.port(),
                "<action type=\"MoveCopyFolder\" move=\"0\" destinationfolderid=\"2\" overwrite=\"1\" "
                "uploadmetadata=\"2\" metaids=\"2\"/>\n"
                "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\" "
                "uploadmetadata=\"1\" metaids=\"2\"/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  drop(QStringLiteral("SPR12345.pdf"), "meta");
  ASSERT_TRUE(eventually([&] { return !posts(fake, QStringLiteral("xmlimport.rez")).isEmpty(); }));
  const QList<QJsonObject> asked = fake.requestsTo(QStringLiteral("xmlexport.rez"), QStringLiteral("GET"));
  // Two actions deal with metadata but only one request is made, so the second must use what the
  // first fetched.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(FakeService::query(asked.front(), QStringLiteral("projectcode")), QStringLiteral("SPR"));
  EXPECT_EQ(FakeService::query(asked.front(), QStringLiteral("itemcode")), QStringLiteral("12345"));
  // Only property 2 is passed on, with its character reference turned into UTF-8. Group and
  // project names come from the project list, and the status is 0 because neither action sets one.
  const QByteArray expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorvane_Import xmlns=\"http://quorvane.net/schemas/Quorvane_Import\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><project_groups><project_group id=\"7\" "
      "name=\"Magazines\"><projects><project name=\"Spring\" vandrel_identity_id=\"SPR\"><items><item "
      "item_alias=\"12345\" status=\"0\"><item_properties>\n<item_property item_property_id=\"2\" data=\"Blue "
      "\xC3\xA9\"/>\n</item_properties></item></items></project></projects></project_group></project_groups>"
      "</Quorvane_Import>";
  EXPECT_EQ(posts(fake, QStringLiteral("xmlimport.rez")), QList<QByteArray>{expected});
  // The copy made by the first action already fills Out, so only the empty In folder shows that
  // the move has happened too.
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("SPR12345.pdf")} && filesIn(in()).isEmpty(); }));
  stop(vandrel);
}

// Four files cover the outcomes: a code that leads to a valid page, an illegal code, no code at
// all and a code whose page the project does not have. Only the first may reach Out.
TEST_F(QuorvaneActions, CreoCodesBecomePageNumbersOrFailTheFile) {
  FakeService fake;
  // Project code in characters 0-2, item code in 3-4; the Creo code lies
  // between "p" and ".". The project has the pages 1-8 and 17-24.
  writeSettings(fake.port(), "<action type=\"CREO\" destinationfolderid=\"2\" overwrite=\"1\" pnfrom=\"p\" pnto=\".\"/>",
                "<template name=\"Pages\" id=\"1\" extension=\"*.pdf\" pcfrom=\"0\" pcto=\"2\" pnfrom=\"3\" pnto=\"4\"/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  // The item code 05 is the page to start from, and the expected page fits 5 + 3 - 1 = 7, which
  // lies in the range 1-8.
  drop(QStringLiteral("PAG05p3.pdf"), "page 7");
  drop(QStringLiteral("PAG05p0.pdf"), "code 0");
  // The name has no "p" with a "." after it, so there is nothing between the two markers.
  drop(QStringLiteral("PAG05x.pdf"), "no code");
  // By the same sum this is 5 + 8 - 1 = 12, which falls into the gap between pages 8 and 17.
  drop(QStringLiteral("PAG05p8.pdf"), "page 12");
  // The project has pages: its item code "05" is read as the page 5, one
  // character wide.
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("PAG7_p3.pdf")}; }));
  EXPECT_EQ(testsupport::readFile(out() + QStringLiteral("/PAG7_p3.pdf")), QByteArray("page 7"));
  // The order in which the files fail is not fixed, so they are counted here and told apart by
  // their log lines.
  ASSERT_TRUE(eventually([&] { return filesIn(failed()).size() == 3; }));
  EXPECT_TRUE(userLogShows(QStringLiteral("Error 81: Illegal creo code : 0"))) << userLog().toStdString();
  EXPECT_TRUE(userLogShows(QStringLiteral("Error 80: Could not extract creo code from file")));
  EXPECT_TRUE(userLogShows(QStringLiteral("Error 82: The page number '12' with creo code '8' is not valid in this project")));
  stop(vandrel);
}

// Two flows handle files of the same name. The one from In2 has to hold its upload back until the
// one from In is done, so the order of the upload reports is the proof. A third file then shows
// that a remembered upload ends the wait at once.
TEST_F(QuorvaneActions, AnUploadThatWaitsForASimilarOneGoesOnOnceThatIsConfirmedAndLaterTwinsDoNotWait) {
  FakeService fake;
  fake.control(R"({"receipts": true, "confirm_uploads": true})");
  PeerProcess ftp(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), path(QStringLiteral("ftp"))});
  // In uploads its files; In2 uploads its own only after a similar file from
  // In was uploaded (no time-out).
  writeSettings(fake.port(),
                copyToQuorvane +
                    "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\"/>",
                jobsTemplate, ftp.port(),
                "<action type=\"MoveCopyQuorvane\" move=\"1\" uploadtype=\"2\" setstatus=\"1\" statusid=\"3\" "
                "waitfile=\"1\" timeout=\"0\" destinationfolderid=\"1\"/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  // Lists the folders of the uploaded files in the order of their reports.
  const auto uploadsFrom = [&] {
    QStringList folders;
    for (const QByteArray& report : posts(fake, QStringLiteral("default.rez"), "name=\"FILE\"")) {
      // One message can hold several packages, so each is cut out and looked at by itself.
      for (qsizetype at = report.indexOf("<package "); at >= 0; at = report.indexOf("<package ", at + 1)) {
        const QByteArray entry = report.mid(at, report.indexOf("</package>", at) - at);
        // The message may also carry packages of other kinds, so the entry is tested again. Its
        // first attribute found with a space before "name" is the package's folder, which tells In
        // from In2.
        if (entry.contains("name=\"FILE\"")) folders << QString::fromUtf8(valueAfter(entry, " name=\""));
      }
    }
    return folders;
  };
  drop(QStringLiteral("SPR12345.pdf"), "twin", in2());
  // The original may be dropped only once the file from In2 has reached its action. Otherwise the
  // original could be first simply because it came first, and the order would prove nothing.
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("demo/In2/SPR12345.pdf action nr"), 30'000));
  drop(QStringLiteral("SPR12345.pdf"), "original");
  // The file from In goes first although it came second.
  const QStringList order{in() + u'/', in2() + u'/'};
  ASSERT_TRUE(eventually([&] { return uploadsFrom().size() == 2; })) << uploadsFrom().join(u' ').toStdString();
  // Compared only after both reports are there; the list is in order of arrival, so a swapped pair
  // fails.
  EXPECT_EQ(uploadsFrom(), order);
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("SPR12345.pdf")}; }));
  // Both confirmed uploads have their line in the finished log.
  const auto finishedUploads = [&] {
    int lines = 0;
    for (const QString& line : testsupport::readLines(path(QStringLiteral("finished.log")))) {
      // The tabs around the name make it match as a whole field. "Approved" is the name of status
      // 3 in the project list, the status both uploads set.
      if (line.contains(QStringLiteral("\tSPR12345.pdf\t")) && line.contains(QStringLiteral("Approved"))) ++lines;
    }
    return lines;
  };
  ASSERT_TRUE(eventually([&] { return finishedUploads() == 2; })) << testsupport::readFile(path(QStringLiteral("finished.log"))).toStdString();
  // A twin that comes while the upload is remembered does not wait.
  drop(QStringLiteral("SPR12345.pdf"), "late twin", in2());
  ASSERT_TRUE(eventually([&] { return uploadsFrom().size() == 3; }));
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("an old upload matched the new one")));
  stop(vandrel);
}

struct ForwardCase {
  // Becomes part of the test's name through the generator below, so it has to be unique and may
  // hold only letters, digits and underscores.
  const char* name;
  // Attributes that are pasted into the action element, so they need to be well-formed XML.
  const char* settings;  // how the status is handed on
  QByteArray status;     // the status the other file gets
  // The files in Out at the end, in the sorted order in which filesIn() is compared with them.
  QStringList delivered;
};

class StatusForwarding : public QuorvaneActions, public ::testing::WithParamInterface<ForwardCase> {};

// Two files of project SPR wait for status 3, but Quorvane reports it for the first alone. The
// settings of the case decide what the program does with the second and which status it posts for
// it.
TEST_P(StatusForwarding, AStatusForOneFileIsPassedOnToTheOtherFilesOfItsProject) {
  const ForwardCase& c = GetParam();
  FakeService fake;
  fake.control(R"({"receipts": true})");
  writeSettings(fake.port(), QByteArray("<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" "
                                        "overwrite=\"1\" waitstatusid=\"3\" waitactivateselect=\"1\" ") +
                                 c.settings + "/>");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  drop(QStringLiteral("SPR00001.pdf"), "first");
  drop(QStringLiteral("SPR00002.pdf"), "second");
  // Both are reported to Quorvane and wait in the list of waiting files.
  for (const char* name : {"SPR00001.pdf waits for its status code", "SPR00002.pdf waits for its status code"}) {
    // Both files must be on the waiting list before the status is sent, because it is handed on to
    // files that are already waiting.
    ASSERT_TRUE(vandrel.waitForTrace(QLatin1String(name), 30'000)) << name;
  }
  QByteArray entry;
  for (const QByteArray& message : posts(fake, QStringLiteral("default.rez"), "name=\"WAIT\"")) {
    // The two files may be reported in one message or in two, so the messages are searched until
    // one has an entry for the first file.
    if (entry.isEmpty()) entry = packageEntry(message, "SPR00001.pdf");
  }
  // Without this check an empty entry would yield a status that names no file, and the test would
  // fail much later by running out of time.
  ASSERT_FALSE(valueAfter(entry, "guid=\"").isEmpty()) << entry.toStdString();
  fake.control("{\"updates\": [" + jsonString(statusPackage(entry, "Q-1", 3)) + "]}");

  // The status reaches the other file of the project; Quorvane is told.
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == c.delivered; })) << filesIn(out()).join(u' ').toStdString();
  ASSERT_TRUE(eventually([&] { return !posts(fake, QStringLiteral("xmlimport.rez")).isEmpty(); }));
  // The sample holds status 3, so the replacement changes something only in the case with a status
  // of its own. Comparing whole lists also rules out a second post.
  EXPECT_EQ(posts(fake, QStringLiteral("xmlimport.rez")),
            QList<QByteArray>{sample("forwarded-status.xml").replace("status=\"3\"", "status=\"" + c.status + "\"")});
  stop(vandrel);
  // No copy of the second file is left behind, and nothing waits any more.
  QStringList left;
  // Searches TEMP with its subfolders after the program has ended. This matters most where the
  // second file is removed, as it never shows up in Out.
  for (QDirIterator it(path(QStringLiteral("TEMP")), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    left << it.next();
  }
  EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  // The common start SPR0000 covers the names of both files.
  EXPECT_FALSE(testsupport::readFile(db(QStringLiteral("waitFiles.dat"))).contains("SPR0000"));
}

// The first two cases differ in processactivated alone: 1 lets the second file go on, 0 removes
// it. In both the reported status 3 is passed along. The third sets waitactivate="2", so the
// second file gets activatestatusid 8 although Quorvane reported 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusForwarding,
    ::testing::Values(ForwardCase{"MovedOn", "waitactivate=\"1\" processactivated=\"1\"", "3",
                                  {QStringLiteral("SPR00001.pdf"), QStringLiteral("SPR00002.pdf")}},
                      ForwardCase{"Removed", "waitactivate=\"1\" processactivated=\"0\"", "3",
                                  {QStringLiteral("SPR00001.pdf")}},
                      // The action hands on a status of its own.
                      ForwardCase{"OwnStatusMovedOn", "waitactivate=\"2\" processactivated=\"1\" activatestatusid=\"8\"",
                                  "8", {QStringLiteral("SPR00001.pdf"), QStringLiteral("SPR00002.pdf")}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Describes one action, or a pair, that needs the item's metadata. In the distribution case the
// pattern "Blue ?" fits the fetched value "Blue é", so the file reaches Out only if the fetch came
// first.
struct MetadataCase {
  const char* name;
  QByteArray actions;
  // Whether the dropped file has to be a real PDF, as the split and the conversion need one.
  bool pdf;
  // Whether the metadata is also sent on to Quorvane, or only fetched.
  bool posts;
};

class MetadataBeforeDelivery : public QuorvaneActions, public ::testing::WithParamInterface<MetadataCase> {};

TEST_P(MetadataBeforeDelivery, TheItemsMetadataIsFetchedOrPostedFirst) {
  const MetadataCase& c = GetParam();
  FakeService fake;
  fake.control("{\"meta\": " + jsonString(metadataReply) + "}");
  writeSettings(fake.port(), c.actions);
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  // One page is enough, and it keeps the split simple: a single result that still bears the name
  // SPR12345.pdf.
  drop(QStringLiteral("SPR12345.pdf"), c.pdf ? testsupport::makePdf(1) : QByteArray("meta"));
  ASSERT_TRUE(eventually([&] {
    // The three conditions are polled together. In the conversion case the copy fills Out early,
    // so the empty In folder and the post are needed to know that the second action is through.
    return filesIn(out()) == QStringList{QStringLiteral("SPR12345.pdf")} && filesIn(in()).isEmpty() &&
           (!c.posts || !posts(fake, QStringLiteral("xmlimport.rez")).isEmpty());
  })) << userLog().toStdString();
  const QList<QJsonObject> asked = fake.requestsTo(QStringLiteral("xmlexport.rez"), QStringLiteral("GET"));
  // One fetch serves the whole chain of actions, also where a later action posts the values.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(FakeService::query(asked.front(), QStringLiteral("itemcode")), QStringLiteral("12345"));
  const QList<QByteArray> posted = posts(fake, QStringLiteral("xmlimport.rez"));
  // The cases that only fetch must not post anything, so the count is checked for 0 as well as for
  // 1.
  ASSERT_EQ(posted.size(), c.posts ? 1 : 0);
  if (c.posts) {
    EXPECT_TRUE(posted.front().contains("item_property_id=\"2\" data=\"Blue \xC3\xA9\"")) << posted.front().toStdString();
  }
  EXPECT_TRUE(filesIn(failed()).isEmpty());
  stop(vandrel);
}

// The distribution goes by the fetched value; the split fetches before it
// counts pages; the conversion posts what the copy before it fetched.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetadataBeforeDelivery,
    ::testing::Values(
        MetadataCase{"Distribute",
                     "<action type=\"Prefix\" uploadmetadata=\"2\" metaids=\"2\" destinationfolderid=\"2\" "
                     "overwrite=\"1\"><prefixes useprefix=\"1\"><prefix prefix=\"Blue ?\" source=\"2\" "
                     "lookupid=\"2\" prefixfolder=\"2\"/></prefixes></action>",
                     false, false},
        MetadataCase{"Split",
                     "<action type=\"SplitFile\" uploadmetadata=\"2\" metaids=\"2\" renamesingle=\"0\" "
                     "destinationfolderid=\"2\" overwrite=\"1\"/>",
                     true, false},
        MetadataCase{"Convert",
                     "<action type=\"MoveCopyFolder\" move=\"0\" destinationfolderid=\"2\" overwrite=\"1\" "
                     "uploadmetadata=\"2\" metaids=\"2\"/>\n"
                     "<action type=\"Convert\" converttype=\"19\" destinationfolderid=\"2\" overwrite=\"1\" "
                     "uploadmetadata=\"1\" metaids=\"2\"/>",
                     true, true}),
    [](const auto& instance) { return std::string(instance.param.name); });
