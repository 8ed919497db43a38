/*
 * Runs the Quorvane client from end to end against a fake service on the local host. A test posts
 * a JSON command that chooses how the service behaves, drives one or more clients, and then checks
 * the recorded requests, the model, the logs and the files on disk. The clients of one test share
 * the fixture's folder and model services, so a later client can take up the queue file an earlier
 * one saved. A failed import stays in the client's queue, and later passes over that queue send it
 * again in order.
 */
#include "engine/CPolling.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/flow/FlowModel.h"
#include "model/settings/ModelServices.h"

#include "EngineTestWorkers.h"
#include "app/cipher/Base64.h"
#include "app/CWException.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using enginetest::countContaining;
using enginetest::eventually;

// In a query string the ampersand must travel as %26; sent bare it would end the value early. The
// raw and the encoded form therefore differ, and the destructor searches the logs for both.
const QString password = QStringLiteral("S3cret&pw");

// One project that refers to its status and its group by id (3 and 7). The tests escape the quotes
// and newlines before putting this text into a JSON command; it holds no backslash, so those two
// replacements are enough.
const QByteArray projectList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <STATUSCODE name=\"Approved\" id=\"3\"/>\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\" statuscodes=\"3\"/>\n"
    "</Quorvane>\n";

// The fake service for one test, and a client talking to it.
class QuorvaneFixture : public ::testing::Test {
 protected:
  QuorvaneFixture() : fake_(QStringLiteral("quorvane_fake.py")) {
    // Logs is one instance for the whole process. It is pointed at this test's folder here and
    // closed in the destructor, before the folder member goes.
    Logs::instance().setSlowLogging(true);
    Logs::instance().setTraceOn(true);
    Logs::instance().setFolder(folder_.path());
    services_.flowModel.runState().processingRunning = true;
    services_.flowModel.runState().processingAllowed = true;
  }
  // The body runs before the members are destroyed, so the log files in folder_ can still be read
  // here.
  ~QuorvaneFixture() override {
    services_.flowModel.runState().processingRunning = false;
    services_.flowModel.runState().processingAllowed = false;
    // No log line may hold the password, whatever the test did.
    for (const QString& log : {QStringLiteral("debugLog.txt"), QStringLiteral("Vandrel.log")}) {
      const QByteArray text = testsupport::readFile(folder_.file(log));
      EXPECT_FALSE(text.contains(password.toUtf8())) << log.toStdString();
      EXPECT_FALSE(text.contains("S3cret%26pw")) << log.toStdString();
    }
    Logs::instance().close();
    Logs::instance().setSlowLogging(false);
  }

  // Builds new settings on each call, so a test can change its own copy, such as the port or the
  // time-out. It also creates the database folder; mkpath accepts a folder that already exists, so
  // repeated calls do no harm.
  QuorvaneClientSettings settings() const {
    QuorvaneClientSettings s;
    s.endpoint.hostname = QStringLiteral("127.0.0.1");
    s.endpoint.port = fake_.port();
    s.endpoint.quorvanefolder = QStringLiteral("/vandrel/");
    s.endpoint.password = password;
    s.programFolder = folder_.path();
    s.dbFilesFolder = folder_.path() + QStringLiteral("/DB files/");
    s.packagesFolder = folder_.path() + QStringLiteral("/packages");
    QDir().mkpath(s.dbFilesFolder);
    s.buildText = QStringLiteral("7,0,0,1 test");
    s.computerName = QStringLiteral("testhost");
    s.userName = QStringLiteral("tester");
    // The test of the poisoned post counts on this value: with 3, two passes return false and the
    // third sets the post aside.
    s.maxQueuedRejections = 3;
    return s;
  }

  // Uses a session of its own, with no folder or password set, so the client under test takes no
  // part. The service leaves these commands out of its record: the connect test finds CONNECT at
  // index 0 although a command went first.
  void control(const QByteArray& json) {
    QuorvaneEndpoint e;
    e.hostname = QStringLiteral("127.0.0.1");
    e.port = fake_.port();
    CVandrelInternetSession(QStringLiteral("test"), e).post(QStringLiteral("/__control"), json);
  }

  // The requests come in the order they arrived. A reply that does not parse as a JSON array
  // yields an empty array and no error.
  QJsonArray requests() {
    QuorvaneEndpoint e;
    e.hostname = QStringLiteral("127.0.0.1");
    e.port = fake_.port();
    return QJsonDocument::fromJson(CVandrelInternetSession(QStringLiteral("test"), e).get(QStringLiteral("/__requests")).body)
        .array();
  }

  // The service records a body as Base64 text, because a JSON string cannot carry arbitrary bytes.
  static QByteArray body(const QJsonValue& request) {
    return base64::decodeExact(request.toObject().value(QStringLiteral("body")).toString().toLatin1());
  }
  static QString path(const QJsonValue& request) { return request.toObject().value(QStringLiteral("path")).toString(); }
  // Gives the value as the service decoded it, so comparing it with the original text also checks
  // the client's encoding. A missing key gives an empty string.
  static QString query(const QJsonValue& request, const QString& key) {
    return request.toObject().value(QStringLiteral("query")).toObject().value(key).toString();
  }

  testsupport::ProgramFolder folder_;
  testsupport::PeerProcess fake_;
  ModelServices services_;
  // Refers into services_, so it has to be declared after it.
  FlowModel& model_ = services_.flowModel;
};

TEST_F(QuorvaneFixture, ConnectIsPostedAndTheProjectListFollows) {
  // replace changes the array it is called on, so the constant list is copied first. The escaped
  // text becomes one string in the updates array.
  control(R"({"updates": [")" + QByteArray(projectList).replace("\"", "\\\"").replace("\n", "\\n") + R"("]})");
  QuorvaneClient client(settings(), services_, nullptr);
  EXPECT_TRUE(client.sendConnect());
  EXPECT_TRUE(client.authenticated());

  const QJsonArray sent = requests();
  // ASSERT ends the test if fewer than two requests came, since the lines below index 0 and 1.
  ASSERT_GE(sent.size(), 2);
  EXPECT_EQ(path(sent[0]), QStringLiteral("/vandrel/default.rez"));
  EXPECT_EQ(query(sent[0], QStringLiteral("password")), password);
  EXPECT_EQ(query(sent[0], QStringLiteral("version")), QStringLiteral("6002"));
  EXPECT_TRUE(body(sent[0]).startsWith(R"(<vandrel type="CONNECT" build="7,0,0,1 test" computername="testhost")"));
  EXPECT_EQ(sent[1].toObject().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
  EXPECT_EQ(query(sent[1], QStringLiteral("getupdate")), QStringLiteral("1"));
  EXPECT_EQ(model_.projects.size(), 1u);
  // Compared byte for byte: the list is stored just as it was sent, newlines included.
  EXPECT_EQ(testsupport::readFile(folder_.file(QStringLiteral("Projects.XML"))), projectList);
  EXPECT_EQ(enginetest::countContaining(enginetest::userLogLines(), QStringLiteral("Quorvane Usename/Password authenticated")), 1);
  // The message and the replies are kept in the packages folder.
  const QStringList saved = QDir(folder_.file(QStringLiteral("packages"))).entryList(QDir::Files);
  EXPECT_EQ(saved.filter(QStringLiteral("CONNECT.XML")).size(), 1);
  EXPECT_EQ(saved.filter(QStringLiteral("QuorvaneUpdate.XML")).size(), 1);
}

TEST_F(QuorvaneFixture, UpdatePlainAndGzipWriteProjectsXml) {
  for (const bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    // Without this the second round could pass on the file written by the first.
    QFile::remove(folder_.file(QStringLiteral("Projects.XML")));
    QByteArray list = projectList;
    // Each round has its own name, so a list left from the other round would show. The project
    // keeps id 11 and the size must stay 1: the new list replaces the old project instead of
    // adding one.
    list.replace("Spring", gzip ? "Autumn" : "Winter");
    control(R"({"gzip": )" + QByteArray(gzip ? "true" : "false") + R"(, "updates": [")" +
            list.replace("\"", "\\\"").replace("\n", "\\n") + R"("]})");
    QuorvaneClient client(settings(), services_, nullptr);
    EXPECT_TRUE(client.getupdate());
    ASSERT_EQ(model_.projects.size(), 1u);
    EXPECT_EQ(model_.projects[0]->name, gzip ? QStringLiteral("Autumn") : QStringLiteral("Winter"));
    EXPECT_TRUE(testsupport::readFile(folder_.file(QStringLiteral("Projects.XML"))).contains(gzip ? "Autumn" : "Winter"));
    // 32 is the length of an MD5 digest in hex, and the projectmd5 value checked below has the
    // same length.
    EXPECT_EQ(client.documents().projectsDigest().size(), 32);
  }
  // A new list makes the client ask once more, now with the list's digest.
  const QJsonArray sent = requests();
  const QJsonValue last = sent[sent.size() - 1];
  EXPECT_EQ(query(last, QStringLiteral("projectmd5")).size(), 32);
  EXPECT_EQ(last.toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("accept-encoding")).toString(),
            QStringLiteral("gzip"));
}

TEST_F(QuorvaneFixture, AuthenticationRefusalStopsTheWorkers) {
  auto polling = std::make_shared<CPolling>();
  CPolling& scheduler = *polling;
  auto worker = std::make_shared<enginetest::LoopWorker>(QStringLiteral("monitor"));
  scheduler.workers().add(WorkerSlot::monitorFolders, worker);
  ASSERT_TRUE(scheduler.connect());
  // The start is waited for, as the later check that the worker stopped would also pass on one
  // that never ran.
  ASSERT_TRUE(eventually([&] { return worker->isRunning(); }));

  control(R"({"mode": "authfail"})");
  QuorvaneClient client(settings(), services_, &scheduler);
  client.getupdate();
  EXPECT_FALSE(client.authenticated());
  EXPECT_EQ(client.connectionState(), QuorvaneClient::refused);
  EXPECT_EQ(client.statusText(), QStringLiteral("The username/password combination is not correct!"));
  // Checked without waiting: the worker must have ended by the time getupdate returns.
  EXPECT_FALSE(worker->isRunning());
  EXPECT_EQ(countContaining(enginetest::userLogLines(), QStringLiteral("The username/password combination is not correct!")), 1);
  scheduler.stop(true);
}

TEST_F(QuorvaneFixture, FailedPostsSurviveARestartAndAreReplayedInOrder) {
  // Both posts of this test contain this character, so the service refuses each of them.
  control(R"({"reject_containing": "<"})");
  {
    // This client lives only in the inner block, so the later one can know the posts only from the
    // saved queue.
    QuorvaneClient client(settings(), services_, nullptr);
    for (const char* item : {"first", "second"}) {
      postRecordType post(QByteArray("<doc>") + item + "</doc>", postMetaDummy);
      post.itemCode = QString::fromLatin1(item);
      post.projectCode = QStringLiteral("SPR");
      post.status = 4;
      EXPECT_THROW(client.postXML(post, true), CWException);
    }
    EXPECT_EQ(client.queue().size(), 2u);
    EXPECT_TRUE(client.queue().save());
  }
  control(R"({"reject_containing": null})");
  QStringList recorded;
  QuorvaneClientSettings s = settings();
  // The callback receives values that were set before the restart, which shows that item, project
  // and status are saved along with the body. It captures recorded by reference, so recorded is
  // declared before the client that calls it.
  s.recordStatus = [&](const QString& item, const QString& project, int status) {
    recorded << QStringLiteral("%1/%2/%3").arg(item, project).arg(status);
  };
  QuorvaneClient restarted(s, services_, nullptr);
  restarted.queue().load();
  ASSERT_EQ(restarted.queue().size(), 2u);
  EXPECT_EQ(restarted.queue().front()->itemCode, QStringLiteral("first"));
  EXPECT_TRUE(restarted.postQueuedPackages());
  EXPECT_TRUE(restarted.queue().empty());
  EXPECT_EQ(recorded, (QStringList{"first/SPR/4", "second/SPR/4"}));

  QList<QByteArray> replayed;
  // Only the pass after the restart is accepted, so of the three sends of the first post two were
  // refused. That is below the limit of 3 at which it would have been set aside.
  for (const QJsonValue& request : requests()) {
    if (path(request).endsWith(QStringLiteral("xmlimport.rez"))) replayed << body(request);
  }
  // The first failure only: the second post waited behind the queued one.
  EXPECT_EQ(replayed, (QList<QByteArray>{"<doc>first</doc>", "<doc>first</doc>", "<doc>first</doc>", "<doc>second</doc>"}));
  // The queue file was removed once the queue was empty.
  restarted.queue().save();
  EXPECT_FALSE(QFile::exists(restarted.queue().path()));
}

TEST_F(QuorvaneFixture, APoisonedPostIsSetAsideAfterItsRetries) {
  QuorvaneClient client(settings(), services_, nullptr);
  client.queue().append(postRecordType("<doc>poison</doc>", postXml2Quorvane));
  client.queue().append(postRecordType("<doc>fine</doc>", postXml2Quorvane));
  control(R"({"reject_containing": "poison"})");
  // A pass stops at the refused post, so the one behind it waits although the service would take
  // it, and both are still queued after two passes.
  EXPECT_FALSE(client.postQueuedPackages());
  EXPECT_FALSE(client.postQueuedPackages());
  EXPECT_EQ(client.queue().size(), 2u);
  EXPECT_TRUE(client.postQueuedPackages());  // third refusal: set aside, the queue goes on
  EXPECT_TRUE(client.queue().empty());
  const auto aside = client.queue().setAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].data, QByteArray("<doc>poison</doc>"));
  EXPECT_EQ(countContaining(enginetest::userLogLines(), QStringLiteral("it has been set aside")), 1);

  // A lost connection never counts as a refusal.
  QuorvaneClientSettings s = settings();
  s.endpoint.port = 1;  // nothing listens there
  QuorvaneClient offline(s, services_, nullptr);
  offline.queue().append(postRecordType("<doc>later</doc>", postXml2Quorvane));
  // Five passes exceed the limit of 3, so the post would have been set aside if a failed
  // connection were counted.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(offline.postQueuedPackages());
  EXPECT_EQ(offline.queue().size(), 1u);
}

// Every way an import post fails is a failure that is queued and replayed
// once Quorvane answers again: only a reply of exactly 69 bytes is success.
TEST_F(QuorvaneFixture, EachImportFailureIsQueuedAndReplayed) {
  QuorvaneClientSettings s = settings();
  s.endpoint.totalTimeout = 1;  // the hanging page is given up after a second
  QuorvaneClient client(s, services_, nullptr);
  const char* const modes[] = {"long", "http500", "drop", "hang"};
  int failures = 0;
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    // With import_failures at 1 the first import goes wrong and the next one succeeds, so postXML
    // throws and the replay gets through. The hang of 3 seconds outlasts the time-out of 1, so the
    // client gives up before the service answers.
    control(QByteArray(R"({"hang_seconds": 3, "import_failures": 1, "import_mode": ")") + mode + "\"}");
    const postRecordType post("<doc>status</doc>", postCreateQuorvaneDummy);
    EXPECT_THROW(client.postXML(post, true), CWException);
    ASSERT_EQ(client.queue().size(), 1u);
    EXPECT_TRUE(client.postQueuedPackages());
    EXPECT_TRUE(client.queue().empty());
    ++failures;
    const QDir packages(s.packagesFolder);
    // The folder is not emptied between rounds, so both counts grow by one with each mode: after
    // the third mode each pattern matches 3 files.
    EXPECT_EQ(packages.entryList({QStringLiteral("*createQuorvane_dummyFailure.XML")}).size(), failures);
    EXPECT_EQ(packages.entryList({QStringLiteral("*createQuorvane_dummy_retrySuccess.XML")}).size(), failures);
  }
}

}  // namespace
