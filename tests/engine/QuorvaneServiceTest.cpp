// The real program in service mode against the local fake of Quorvane: the
// CONNECT message, project lists (plain and gzip) written to Projects.XML, an
// authentication refusal, queued posts that outlive a restart, and no
// password in any file the program writes.
#include "app/cipher/Md5Crc.h"
#include "app/cipher/PasswordCipher.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "engine/quorvane/QueuedPackages.h"
#include "model/xml/CSave.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using testsupport::FakeService;
using testsupport::jsonString;
using testsupport::VandrelProcess;
using testsupport::eventually;
using testsupport::filesIn;

namespace {

using testsupport::serviceArguments;
// The ampersand, slash and space all need escaping in a URL (%26, %2F, %20). The plain and sent
// forms therefore differ, and a missing escape would cut the value short in the query that the
// fake receives.
const QString quorvanePassword = QStringLiteral("S3cret&pw/x y");

// Tests compare Projects.XML with these bytes and take MD5 digests of them, so whitespace counts.
// Ids matter too: project SPR is 11, and 3 is the status that the waiting-file test waits for.
const QByteArray springList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <STATUSCODE name=\"Approved\" id=\"3\"/>\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\" statuscodes=\"3\"/>\n"
    "</Quorvane>\n";

const QByteArray summerList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <STATUSCODE name=\"Approved\" id=\"3\"/>\n"
    " <STATUSCODE name=\"Printed\" id=\"4\"/>\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Summer\" filename_text=\"SUM\" id=\"12\" project_group_id=\"7\" statuscodes=\"3,4\"/>\n"
    "</Quorvane>\n";

const QByteArray allFiles = "<template name=\"All files\" id=\"1\" extension=\"*.*\" nopccheck=\"1\" pnall=\"1\"/>";
const QByteArray moveToOut =
    "<action type=\"MoveCopyFolder\" name=\"Move to Out\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\"/>";

// A program folder with one flow (In -> template -> move to Out) whose
// settings name the fake as the Quorvane server.
class ServiceHome : public ::testing::Test {
 protected:
  // Runs after the test body, when the test's local VandrelProcess objects are gone but home_
  // still exists. The checks must be EXPECT_*, because ASSERT_* returns from the function and
  // can't be used in a destructor.
  ~ServiceHome() override {
    // Nothing the program wrote holds the password, plain or as sent in URLs.
    const QByteArray plain = quorvanePassword.toUtf8();
    const QByteArray encoded = QUrl::toPercentEncoding(quorvanePassword);
    // Hidden files and subfolders are included, as is the Vandrel.XML that writeSettings produces,
    // so the settings must not hold the password in readable form either.
    QDirIterator files(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      // This local hides the method path() inside the loop; the two checks after the loop call the
      // method again.
      const QString path = files.next();
      const QByteArray text = testsupport::readFile(path);
      EXPECT_FALSE(text.contains(plain)) << path.toStdString();
      // Percent escapes may be written as %2f or %2F, so both sides are put in upper case before
      // the search.
      EXPECT_FALSE(text.toUpper().contains(encoded.toUpper())) << path.toStdString();
    }
    // Without the two logs the scan above could pass simply because the program never ran. Each
    // test that uses this fixture must therefore start the program at least once.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("debugLog.txt"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Vandrel.log"))));
  }

  QString path(const QString& name) const { return home_.file(name); }
  QString in() const { return path(QStringLiteral("demo/In")); }
  QString out() const { return path(QStringLiteral("demo/Out")); }
  // An empty name gives the folder itself with its trailing slash, which is the form handed to
  // QueuedPackages.
  QString db(const QString& name) const { return path(QStringLiteral("DB files/") + name); }

  // `action` is the template's one action.
  void writeSettings(int port, const QByteArray& action = moveToOut, const QByteArray& definition = allFiles) const {
    // The staging folder lies under the same root as In, so that the rename in drop() stays within
    // one file system and doesn't turn into a copy.
    for (const char* folder : {"demo/In", "demo/Out", "demo/Failed", "staging"}) {
      QDir().mkpath(home_.path() + QLatin1Char('/') + QLatin1String(folder));
    }
    testsupport::QuorvaneFlowSettings flow;
    flow.port = port;
    flow.password = quorvanePassword;
    flow.definition = definition;
    flow.actions = action;
    testsupport::writeFile(path(QStringLiteral("Vandrel.XML")), testsupport::quorvaneSettingsFile(home_.path(), flow));
  }

  // Files appear whole: written beside the hot folder, then renamed into it.
  void drop(const QString& name, const QByteArray& content) const {
    const QString staged = path(QStringLiteral("staging/") + name);
    testsupport::writeFile(staged, content);
    // QFile::rename does not overwrite, so a name still present in In fails here. The ASSERT
    // leaves only drop(), not the calling test.
    ASSERT_TRUE(QFile::rename(staged, in() + QLatin1Char('/') + name));
  }

  // Reads the whole file again on each call, so that a condition polled by eventually() sees new
  // lines. The file is not emptied by the tests, so counts taken from it grow over a run.
  QString trace() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("debugLog.txt")))); }
  QString userLog() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("Vandrel.log")))); }

  // An exit code of 0 is part of every test. Tests also call this before they open the program's
  // data files, so that nothing is still being written while they read.
  static void stop(VandrelProcess& vandrel) {
    vandrel.terminate();
    EXPECT_EQ(vandrel.waitForExit(), 0);
  }

  // GoogleTest builds a new fixture for each test, so tests share no files. Within one test,
  // successive VandrelProcess objects use the same folder, and that is what makes the second one a
  // restart.
  testsupport::ProgramFolder home_;
};

}  // namespace

// Two runs share one fake and one folder. The first starts without Projects.XML and receives a
// plain list and then a gzip one; the second starts with the file in place and must behave
// differently because of it.
TEST_F(ServiceHome, ConnectIsSentAndProjectListsPlainAndGzipBecomeTheProjectsFile) {
  FakeService fake;
  fake.control("{\"updates\": [" + jsonString(springList) + "]}");
  writeSettings(fake.port());
  {
    VandrelProcess vandrel(home_.path(), serviceArguments);
    // Nothing was known of Quorvane: the installation introduces itself and
    // asks for the whole project list.
    ASSERT_TRUE(eventually([&] { return testsupport::readFile(path(QStringLiteral("Projects.XML"))) == springList; }));
    const QJsonArray all = fake.requests();
    // Guards the fixed indexes below: the CONNECT must be request 0 and the first update request
    // 1, in order of arrival.
    ASSERT_GE(all.size(), 2);
    const QJsonObject connect = all.at(0).toObject();
    EXPECT_EQ(connect[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(connect[QStringLiteral("path")].toString(), QStringLiteral("/vandrel/default.rez"));
    EXPECT_TRUE(FakeService::body(connect).startsWith("<vandrel type=\"CONNECT\" build=\""));
    EXPECT_TRUE(FakeService::body(connect).contains("computername=\""));
    EXPECT_EQ(FakeService::query(connect, QStringLiteral("username")), QStringLiteral("vandrel"));
    // Compared with the unescaped text, so this holds only if the special characters survive the
    // trip through the URL.
    EXPECT_EQ(FakeService::query(connect, QStringLiteral("password")), quorvanePassword);
    EXPECT_EQ(FakeService::query(connect, QStringLiteral("version")), QStringLiteral("6002"));
    const QJsonObject firstUpdate = all.at(1).toObject();
    EXPECT_EQ(firstUpdate[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    EXPECT_EQ(FakeService::query(firstUpdate, QStringLiteral("getupdate")), QStringLiteral("1"));
    // The connection is reported once its first update is through, so after the file.
    for (const char* line : {"Quorvane Usename/Password authenticated", "Retrieved new project file"})
      EXPECT_TRUE(eventually([&] { return userLog().contains(QLatin1String(line)); })) << line;
    // The workers must be running before the next list arrives, or there would be nothing to pause
    // and resume.
    ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));

    // A later list comes gzip-encoded while processing runs.
    fake.control("{\"gzip\": true, \"updates\": [" + jsonString(summerList) + "]}");
    // The file must equal the unpacked list byte for byte; storing the gzip data as received would
    // never match.
    ASSERT_TRUE(eventually([&] { return testsupport::readFile(path(QStringLiteral("Projects.XML"))) == summerList; }));
    const QString springDigest = md5OfBytes(springList);
    bool askedWithDigest = false;
    for (const QJsonObject& request : fake.requestsTo(QStringLiteral("default.rez"), QStringLiteral("GET"))) {
      // Requests sent before the first list was stored, or after the second, carry another digest
      // or none and are skipped. The flag keeps the loop from passing without a single match.
      if (FakeService::query(request, QStringLiteral("projectmd5")).compare(springDigest, Qt::CaseInsensitive) != 0) continue;
      askedWithDigest = true;
      EXPECT_TRUE(request[QStringLiteral("headers")].toObject()[QStringLiteral("accept-encoding")].toString().contains(
          QStringLiteral("gzip")));
    }
    EXPECT_TRUE(askedWithDigest);
    // The workers were paused for the new list and run on.
    EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("CPolling::resumeAll")));
    drop(QStringLiteral("after-update.pdf"), "content");
    EXPECT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("after-update.pdf")}; }));
    stop(vandrel);
  }

  // With a project list at hand the next start sends no CONNECT.
  const int getsBefore = int(fake.requestsTo(QStringLiteral("default.rez"), QStringLiteral("GET")).size());
  VandrelProcess restarted(home_.path(), serviceArguments);
  // The count was taken while no program ran, so it is stable. Waiting for two further GETs leaves
  // the new run time to send a CONNECT, if it were going to, before the count below.
  ASSERT_TRUE(eventually(
      [&] { return fake.requestsTo(QStringLiteral("default.rez"), QStringLiteral("GET")).size() >= getsBefore + 2; }));
  int connects = 0;
  for (const QJsonObject& post : fake.requestsTo(QStringLiteral("default.rez"), QStringLiteral("POST"))) {
    if (FakeService::body(post).contains("type=\"CONNECT\"")) ++connects;
  }
  // The fake has recorded both runs, so the one CONNECT is that of the first run.
  EXPECT_EQ(connects, 1);
  // The old count is also the zero-based index of the new run's first GET: after 5 earlier
  // requests, index 5 is the sixth.
  const QJsonObject next = fake.requestsTo(QStringLiteral("default.rez"), QStringLiteral("GET")).at(getsBefore);
  EXPECT_EQ(FakeService::query(next, QStringLiteral("projectmd5")).toUpper(), md5OfBytes(summerList).toUpper());
  stop(restarted);
}

// The refusal is switched on and off while one process runs. The number of "starting thread" lines
// tells whether workers were started in between.
TEST_F(ServiceHome, AnAuthenticationRefusalStopsTheWorkersUntilTheLoginIsAcceptedAgain) {
  testsupport::writeFile(path(QStringLiteral("Projects.XML")), springList);
  FakeService fake;
  writeSettings(fake.port());
  VandrelProcess vandrel(home_.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));

  fake.control(R"({"mode": "authfail"})");
  ASSERT_TRUE(eventually([&] { return userLog().contains(QStringLiteral("The username/password combination is not correct!")); }));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("thread setStopped CMonitorFolders")));
  // Later passes keep asking, but start no worker while the login is refused.
  drop(QStringLiteral("held.pdf"), "content");
  const qsizetype asked = trace().count(QStringLiteral("CPolling::getupdate()"));
  // Three more passes after the drop give a wrongly started worker time to take the file, so that
  // finding it still in In means something.
  ASSERT_TRUE(eventually([&] { return trace().count(QStringLiteral("CPolling::getupdate()")) >= asked + 3; }));
  EXPECT_EQ(filesIn(in()), QStringList{QStringLiteral("held.pdf")});
  EXPECT_EQ(trace().count(QStringLiteral("starting thread CMonitorFolders")), 1);

  fake.control(R"({"mode": "normal"})");
  EXPECT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("held.pdf")}; }));
  EXPECT_TRUE(userLog().contains(QStringLiteral("Quorvane accepts the username/password again")));
  // One start at launch and one after the login was accepted. No wait is needed, because the file
  // could reach Out only through a running worker.
  EXPECT_EQ(trace().count(QStringLiteral("starting thread CMonitorFolders")), 2);
  stop(vandrel);
}

TEST_F(ServiceHome, FailedPostsSurviveARestartAndAreReplayedInOrder) {
  testsupport::writeFile(path(QStringLiteral("Projects.XML")), springList);
  // A port where nothing listens yet: the service is down during the first run.
  const int port = FakeService().port();
  // The temporary FakeService that supplied the port is destroyed at the end of its statement. The
  // settings keep the number for both runs, and the later fake is opened on the same one.
  writeSettings(port);
  {
    // The program has not run yet, so the test creates the folder itself. The enclosing block ends
    // the queue object's life before the program starts.
    QDir().mkpath(db(QString()));
    CSave writer;
    QueuedPackages queue(writer, db(QString()));
    postRecordType first("<doc>first</doc>", postXml2Quorvane);
    first.itemCode = QStringLiteral("A1");
    // Only the project code is given. The project id 11 checked at the end has to be looked up
    // through Projects.XML.
    first.projectCode = QStringLiteral("SPR");
    first.status = 4;
    queue.append(first);
    queue.append(postRecordType("<doc>poison</doc>", postXml2Quorvane));
    // This type differs from the other two, which lets the test recognise the end of the queue by
    // the meta_dummy file name.
    queue.append(postRecordType("<doc>second</doc>", postMetaDummy));
    ASSERT_TRUE(queue.save());
  }
  {
    VandrelProcess vandrel(home_.path(), serviceArguments);
    // Waiting for two traced passes lets an attempt at the dead port go by before the program is
    // stopped.
    ASSERT_TRUE(eventually([&] { return trace().count(QStringLiteral("CPolling::postQueuedPackages")) >= 2; }));
    stop(vandrel);
  }
  {
    CSave writer;
    QueuedPackages kept(writer, db(QString()));
    kept.load();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.front()->data, QByteArray("<doc>first</doc>"));
  }

  FakeService fake(port);
  fake.control(R"({"reject_containing": "poison"})");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  const auto imports = [&] {
    QList<QByteArray> bodies;
    for (const QJsonObject& post : fake.requestsTo(QStringLiteral("xmlimport.rez"), QStringLiteral("POST"))) {
      bodies << FakeService::body(post);
    }
    return bodies;
  };
  // The copy of a post that went through is kept once its answer is in.
  ASSERT_TRUE(eventually([&] {
    return !QDir(path(QStringLiteral("packages"))).entryList({QStringLiteral("*meta_dummy_retrySuccess.XML")}).isEmpty();
  }));
  stop(vandrel);

  // In order; the post that Quorvane keeps refusing is set aside after its
  // tries and the queue goes on.
  QList<QByteArray> expected{"<doc>first</doc>"};
  // With a limit of 3, for example, the list would be first, three times poison, second. Comparing
  // whole lists catches a repeated, skipped or reordered post; attempts from the first run never
  // reached this fake and don't appear.
  for (int i = 0; i < QueuedPackages::defaultMaxRejections; ++i) expected << "<doc>poison</doc>";
  expected << "<doc>second</doc>";
  EXPECT_EQ(imports(), expected);
  EXPECT_FALSE(QFile::exists(db(QStringLiteral("queudpackages.dat"))));
  CSave writer;
  QueuedPackages after(writer, db(QString()));
  const auto aside = after.setAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].data, QByteArray("<doc>poison</doc>"));
  EXPECT_TRUE(userLog().contains(QStringLiteral("set aside")));
  // The status of the first post was recorded for its item once it went through.
  const QStringList statusLines = testsupport::readLines(db(QStringLiteral("storedStatusCodes.dat")));
  // One line precedes the single record, so the record is at index 1.
  ASSERT_EQ(statusLines.size(), 2);
  const QStringList fields = statusLines.at(1).split(QLatin1Char('\t'));
  ASSERT_GE(fields.size(), 5);
  EXPECT_EQ(fields.at(0), QStringLiteral("A1"));
  EXPECT_EQ(fields.at(1), QStringLiteral("SPR"));
  EXPECT_EQ(fields.at(2), QStringLiteral("11"));
  EXPECT_EQ(fields.at(4), QStringLiteral("4"));
}

TEST_F(ServiceHome, AWaitingFileOutlivesARestartAndItsStatusSendsItOnWithReceiptsAcknowledged) {
  testsupport::writeFile(path(QStringLiteral("Projects.XML")), springList);
  FakeService fake;
  // The ranges count from 0 and include both ends: in SPR12345.pdf, characters 0 to 2 give project
  // code SPR and 3 to 7 give item code 12345. The action holds the file until status 3 arrives.
  writeSettings(fake.port(),
                "<action type=\"MoveCopyFolder\" name=\"Wait for Approved\" move=\"1\" destinationfolderid=\"2\" "
                "overwrite=\"1\" waitstatusid=\"3\"/>",
                "<template name=\"Jobs\" id=\"1\" extension=\"*.pdf\" pcfrom=\"0\" pcto=\"2\" pnfrom=\"3\" pnto=\"7\"/>");
  const QByteArray content = QByteArray("job content ").repeated(100);
  // Upper case because the report is matched exactly below; the digest in waitFiles.dat is
  // converted before it is compared.
  const QString md5 = md5OfBytes(content).toUpper();
  const QString folder = in() + QLatin1Char('/');
  // A package from Quorvane that concerns no file: it is acknowledged all the same.
  const QByteArray earlierPackage =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"PACKAGE\">"
      "<packages packageid=\"Q-1\"><PACKAGE filename=\"other.pdf\" name=\"/elsewhere/\" hash=\"00\" statuscode=\"0\"/>"
      "</packages></Quorvane>\n";
  fake.control("{\"receipts\": true, \"updates\": [" + jsonString(earlierPackage) + "]}");

  const auto posts = [&](const char* marker) {
    QList<QByteArray> found;
    for (const QJsonObject& post : fake.requestsTo(QStringLiteral("default.rez"), QStringLiteral("POST"))) {
      if (FakeService::body(post).contains(marker)) found << FakeService::body(post);
    }
    return found;
  };
  QString waitGuid;
  {
    VandrelProcess vandrel(home_.path(), serviceArguments);
    ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
    drop(QStringLiteral("SPR12345.pdf"), content);
    // The file is reported as waiting for status 3, with the receipt of the earlier package.
    ASSERT_TRUE(eventually([&] { return !posts("name=\"WAIT\"").isEmpty(); }));
    const QByteArray report = posts("name=\"WAIT\"").front();
    EXPECT_TRUE(report.contains("<packagereceipts>\n<packagereceipt packageid=\"Q-1\"/></packagereceipts>\n"));
    EXPECT_TRUE(report.contains("<package filename=\"SPR12345.pdf\" name=\"" + folder.toUtf8() + "\" guid=\""));
    EXPECT_TRUE(report.contains("<action name=\"WAIT\" waitstatus=\"3\" move=\"1\" />\n"));
    EXPECT_TRUE(report.contains("<file hash=\"" + md5.toLatin1() + "\" modified=\""));
    EXPECT_TRUE(report.contains("<info project_id=\"11\" itemcode=\"12345\" />\n"));
    // Skips the 6 characters of the marker, then reads up to the closing quote. The status package
    // must carry this same guid later.
    const qsizetype at = report.indexOf("guid=\"") + 6;
    waitGuid = QString::fromLatin1(report.mid(at, report.indexOf('"', at) - at));
    // Quorvane confirmed the report: the file now waits in the list of waiting files.
    ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("waitFilesType::addWaitFile ")));
    EXPECT_TRUE(filesIn(out()).isEmpty());
    stop(vandrel);
  }
  const QStringList waiting = testsupport::readLines(db(QStringLiteral("waitFiles.dat")));
  ASSERT_EQ(waiting.size(), 2);
  const QStringList fields = waiting.at(1).split(QLatin1Char('\t'));
  ASSERT_EQ(fields.size(), 10);
  EXPECT_EQ(fields.at(0), QStringLiteral("SPR12345.pdf"));
  EXPECT_EQ(fields.at(1), folder);
  EXPECT_EQ(fields.at(2), QStringLiteral("SPR"));
  EXPECT_EQ(fields.at(3), QStringLiteral("12345"));
  EXPECT_EQ(fields.at(5).toUpper(), md5);
  EXPECT_EQ(fields.at(9), waitGuid);
  const QString tempPath = fields.at(4);
  // The content is kept at a path recorded in the list, and it must still be there with no program
  // running.
  EXPECT_EQ(testsupport::readFile(tempPath), content);
  // The receipt travelled with a package that Quorvane confirmed: nothing is left to acknowledge.
  EXPECT_EQ(testsupport::readLines(db(QStringLiteral("Quorvanereceipts.dat"))).size(), 1);

  // After the restart Quorvane announces the status the file waits for.
  const QByteArray status = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"PACKAGE\">"
                            "<packages packageid=\"Q-2\"><PACKAGE filename=\"SPR12345.pdf\" name=\"" +
                            folder.toUtf8() + "\" hash=\"" + md5.toLatin1() + "\" guid=\"" + waitGuid.toLatin1() +
                            "\" statuscode=\"3\"/></packages></Quorvane>\n";
  fake.control("{\"updates\": [" + jsonString(status) + "]}");
  VandrelProcess vandrel(home_.path(), serviceArguments);
  // Nothing is dropped in this run, so the file can come only from the stored copy and its entry
  // in the list.
  ASSERT_TRUE(eventually([&] { return filesIn(out()) == QStringList{QStringLiteral("SPR12345.pdf")}; }));
  EXPECT_EQ(testsupport::readFile(out() + QStringLiteral("/SPR12345.pdf")), content);
  // The delivery is reported with the receipt of the status package.
  ASSERT_TRUE(eventually([&] { return !posts("name=\"STATUS_RECEIPT\"").isEmpty(); }));
  const QByteArray receipt = posts("name=\"STATUS_RECEIPT\"").front();
  EXPECT_TRUE(receipt.contains("<packagereceipt packageid=\"Q-2\"/>"));
  // The marker is 11 characters long, and the first occurrence in the report is the one used.
  const qsizetype at = receipt.indexOf("packageid=\"") + 11;
  const QString packageId = QString::fromLatin1(receipt.mid(at, receipt.indexOf('"', at) - at));
  // The lists are checked only after this confirmation, since stopping earlier could leave the
  // receipt outstanding.
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("QuorvanePackageReceipt %1 confirmed").arg(packageId)));
  stop(vandrel);
  // A single remaining line means no entries: the delivered file has left the waiting list, and
  // its stored copy must be gone as well.
  EXPECT_EQ(testsupport::readLines(db(QStringLiteral("waitFiles.dat"))).size(), 1);
  EXPECT_EQ(testsupport::readLines(db(QStringLiteral("Quorvanereceipts.dat"))).size(), 1);
  EXPECT_FALSE(QFile::exists(tempPath));
  EXPECT_TRUE(filesIn(in()).isEmpty());
}
