/*
 * Runs the client end of the socket link against a fake component and checks the replies, the log
 * line and the connection state. A test describes the component's requests as JSON sessions,
 * builds a Link whose fakes stand in for files, hot folders and the PDF editor, and starts a
 * client on the component's port. The component has to exist before the client starts, because the
 * client connects to it. The component's result then holds the replies as they arrived. Where the
 * link port does not answer, a start with a report goes on to the component's web address.
 */
#include "engine/socket/SocketClient.h"
#include "engine/socket/SocketRequestRecords.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "platform/Event.h"
#include "platform/TextCodec.h"
#include "support/FakeSocketComponent.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <stop_token>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString knownMd5 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

using FakeComponent = testsupport::FakeSocketComponent;

// Builds one session for the fake component. The tests index the replies in request order, counted
// on across sessions: ten requests in the first session make the only reply of the second one
// number 10.
QJsonObject group(const char* mode, const QStringList& requests) {
  QJsonArray list;
  for (const QString& xml : requests) list.append(QJsonObject{{QStringLiteral("xml"), xml}, {QStringLiteral("header"), 77}});
  return QJsonObject{{QStringLiteral("mode"), QLatin1String(mode)}, {QStringLiteral("requests"), list}};
}

// The -1 defaults can match neither a real status nor a data size, so a field absent from the
// fake's JSON fails the comparison instead of passing as zero.
struct Reply {
  qint64 length = -1;
  int status = -1;
  QByteArray text;
  QByteArray data;
};

std::vector<Reply> replies(const QJsonObject& result) {
  std::vector<Reply> list;
  for (const QJsonValue& value : result[QStringLiteral("replies")].toArray()) {
    const QJsonObject reply = value.toObject();
    // Text and data travel as hex, because they may hold bytes that are not valid UTF-8, such as
    // the ANSI file name, which a JSON string could not carry unchanged.
    list.push_back({reply[QStringLiteral("length")].toInteger(-1), reply[QStringLiteral("status")].toInt(-1),
                    QByteArray::fromHex(reply[QStringLiteral("text")].toString().toLatin1()),
                    QByteArray::fromHex(reply[QStringLiteral("data")].toString().toLatin1())});
  }
  return list;
}

// The asked md5 is turned to upper case before the lookup, so keys of `entries` must be upper
// case, while a request may use either case.
class FakeFiles : public SocketFileSource {
 public:
  std::optional<SocketFileEntry> findByMd5(const QString& md5) const override {
    const auto found = entries.find(md5.toUpper());
    if (found == entries.end()) return std::nullopt;
    return found->second;
  }
  std::map<QString, SocketFileEntry> entries;
};

// Knows one folder, compared without regard to case, and one status in it. A known folder with
// another status yields no action, which lets a test tell an unknown folder from an unknown wait
// action.
class FakeHotFolders : public SocketHotFolders {
 public:
  bool hasFolder(const QString& path) const override { return path.compare(hotFolder, Qt::CaseInsensitive) == 0; }
  std::optional<SocketWaitAction> findWaitAction(const QString& folder, int status) const override {
    if (!hasFolder(folder) || status != waitStatus) return std::nullopt;
    return action;
  }
  QString hotFolder;
  int waitStatus = 0;
  SocketWaitAction action;
};

// Leaves a visible trace instead of editing a PDF: the target gets the source's bytes plus "
// edited", and the element it was given is kept for the test to look at.
class FakePdfEditor : public SocketPdfEditor {
 public:
  QString changeText(const QString& source, const QString& target, const QByteArray& element) override {
    testsupport::writeFile(target, testsupport::readFile(source) + " edited");
    lastElement = element;
    // The warning holds markup characters on purpose; it must reach the component as "font
    // &lt;missing&gt;".
    return QStringLiteral("font <missing>");
  }
  QByteArray lastElement;
};

// One link with fakes of the model behind it.
struct Link {
  // The services point at this object's own members, so a Link must stay where it was built and
  // outlive its clients. The tests declare it before the client, which is therefore destroyed
  // first.
  explicit Link(const testsupport::ProgramFolder& folder) {
    testsupport::writeFile(folder.file(QStringLiteral("work/Report.PDF")), "%PDF-1.4 report bytes");
    files.entries[knownMd5] = {folder.file(QStringLiteral("work/Report.PDF")), QStringLiteral("Report.PDF"),
                               QStringLiteral("/hot/in"), QStringLiteral("P1")};
    hotFolders.hotFolder = QStringLiteral("/hot/in");
    hotFolders.waitStatus = 5;
    // The wait action for status 5 in /hot/in names the folder `approved`, where an edited copy is
    // expected.
    hotFolders.action = {folder.file(QStringLiteral("approved")), false};
    services.requests = &records;
    services.files = &files;
    services.hotFolders = &hotFolders;
    services.pdfEditor = &editor;
    services.supportInfo = [] { return QStringLiteral("Vandrel & co"); };
    services.tempFolder = folder.file(QStringLiteral("Socket_temp"));
    services.packagesFolder = folder.file(QStringLiteral("packages"));
  }
  // Changes to `services` belong before this call, since it hands them to the client; settings can
  // still be replaced afterwards through setSettings.
  CSocketClient client(const QString& port) const {
    SocketLinkSettings settings;
    settings.enabled = true;
    settings.server = QStringLiteral("127.0.0.1");
    settings.listenPort = port;
    return CSocketClient(settings, services);
  }
  SocketRequestRecords records;
  FakeFiles files;
  FakeHotFolders hotFolders;
  FakePdfEditor editor;
  SocketLinkServices services;
};

// The guid in a reply is lower case and without braces, although a request that redeems one writes
// it in braces.
const QRegularExpression guidReply(QStringLiteral("^<comdll><guid>[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}</guid></comdll>$"));

QByteArray errorReply(const char* message) {
  return QByteArray("<comdll><error code=\"100\">") + message + "</error></comdll>";
}

// The length in the reply header counts the data alone; the text in front of it is not included.
void expectReply(const Reply& reply, int status, const QByteArray& text, const QByteArray& data) {
  EXPECT_EQ(reply.status, status);
  EXPECT_EQ(reply.text, text);
  EXPECT_EQ(reply.data, data);
  EXPECT_EQ(reply.length, data.size());
}

// Checks a reply whose guid differs in each run. `before` is what stands between <comdll> and
// <guid>; it is compared first and then cut out, so that one pattern serves both forms.
void expectGuidReply(const Reply& reply, int status, const QByteArray& text, const QByteArray& before = {}) {
  EXPECT_EQ(reply.status, status);
  EXPECT_EQ(reply.text, text);
  EXPECT_EQ(reply.length, reply.data.size());
  ASSERT_TRUE(reply.data.startsWith("<comdll>" + before)) << reply.data.toStdString();
  QByteArray rest = reply.data;
  // Position 8 is just behind "<comdll>": "<comdll>info<guid>..." becomes "<comdll><guid>...".
  rest.remove(8, before.size());
  EXPECT_TRUE(guidReply.match(QString::fromUtf8(rest)).hasMatch()) << reply.data.toStdString();
}

// A loopback port that nothing listens on.
int unusedPort() {
  // The port in the zeroed address is 0, which makes bind choose a free one; getsockname then
  // reads which one it was, and closing the socket gives it up again.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The parameter is the mode handed to the fake component; requests and expected replies are the
// same for each value.
class SocketLinkModes : public ::testing::TestWithParam<const char*> {};

}  // namespace

// Sends one request of each kind, good and bad, over a single link. A failed request gets an error
// reply and the link goes on, so the requests behind it are answered too. The second session
// redeems the guid from the first reply and must get the file itself.
TEST_P(SocketLinkModes, EveryRequestKindGetsItsExactReply) {
  testsupport::ProgramFolder folder;
  Link link(folder);
  // The two letters beyond ASCII show the conversion to the ANSI code page: in the reply é is the
  // single byte E9 and € the single byte 80.
  const QString proofName = QStringLiteral("Proof \u00e9 \u20ac.pdf");
  // A prepared record whose file has gone meanwhile.
  const QString deletedGuid = QStringLiteral("{6f1c2a3b-0000-4000-8000-00000000abcd}");
  // The record is put in by hand and no file is written at its path, so the guid is known while
  // its file cannot be found.
  SocketRequestRecord deleted;
  deleted.guid = QUuid::fromString(deletedGuid);
  deleted.path = folder.file(QStringLiteral("Socket_temp/gone.jpg"));
  link.records.addChangeRequest(deleted);
  FakeComponent component(folder, QJsonArray{
      group(GetParam(), {
          QStringLiteral("<file md5=\"%1\" action=\"download\" filename=\"%2\"/>").arg(knownMd5.toLower(), proofName),
          QStringLiteral("<file md5=\"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\" action=\"download\"/>"),
          QStringLiteral("<file md5=\"0123456789ABCDEF0123456789ABCDE\" action=\"download\"/>"),
          QStringLiteral("<QUORVANEDLL>\n  <information/></QUORVANEDLL>"),
          QStringLiteral("<indesign vandrel_identity_id=\"1\" item_alias=\"a\" open=\"1\"/>"),
          QStringLiteral("<screenshot/>"),
          QStringLiteral("<ping/>"),
          QStringLiteral("<guid text=\"{00000000-0000-0000-0000-000000000001}\"/>"),
          QStringLiteral("<file md5="),
          QStringLiteral("<guid text=\"%1\"/>").arg(deletedGuid),
      }),
      group(GetParam(), {QStringLiteral("<guid text=\"{guid0}\"/>")}),
  });
  CSocketClient client = link.client(component.port());
  ASSERT_TRUE(client.start());
  const QJsonObject result = component.result();
  client.waitForRequests();

  const std::vector<Reply> got = replies(result);
  ASSERT_EQ(got.size(), 11u);
  // Status 1 marks an error, 2 an XML answer and 3 a file. This reply only announces the file
  // under a guid, yet already has status 3 and the requested file name.
  expectGuidReply(got[0], 3, platform::toAnsi(proofName));
  EXPECT_EQ(got[0].text, QByteArray("Proof \xe9 \x80.pdf"));
  expectReply(got[1], 1, {}, errorReply("Vandrel does not have a file with this md5"));
  // The md5 in this request has 31 characters, so it is refused for its length and not reported as
  // an unknown file.
  expectReply(got[2], 1, {}, errorReply("md5 value must be 32 characters long"));
  // The request element is wrapped in an outer element with a line break before it and is still
  // recognised; the & of the support text arrives escaped.
  expectGuidReply(got[3], 2, {}, "Vandrel &amp; co");
  expectReply(got[4], 1, {}, errorReply("InDesign is not available: the item has no stored InDesign document"));
  expectGuidReply(got[5], 2, {});
  expectGuidReply(got[6], 2, {});
  // This guid is well formed but was never recorded, which gives another error than reply 9, where
  // the record exists and the file is gone.
  expectReply(got[7], 1, {}, errorReply("Guid Error 2 in comm"));
  EXPECT_EQ(got[8].status, 1);
  // Only the start of the message is compared; the code and the text behind 0x are left open.
  EXPECT_TRUE(got[8].data.startsWith("<comdll><error code=\"100\">Error reading XML: code 0x")) << got[8].data.toStdString();
  expectReply(got[9], 1, {}, errorReply("Could not find a file with guid {6f1c2a3b-0000-4000-8000-00000000abcd}"));
  expectReply(got[10], 3, platform::toAnsi(proofName), "%PDF-1.4 report bytes");
}

INSTANTIATE_TEST_SUITE_P(Pieces, SocketLinkModes, ::testing::Values("split", "merged", "whole"));

TEST(SocketLink, EditWritesTheChangedCopyIntoTheWaitActionsFolder) {
  testsupport::ProgramFolder folder;
  Link link(folder);
  // %1 takes the md5 and %2 the attributes that vary between the requests, so each error below
  // comes from a single change to the request that works.
  const QString edit = QStringLiteral("<file md5=\"%1\" action=\"edit\" filename=\"r.pdf\" %2><replace from=\"a\" to=\"b\"/></file>");
  FakeComponent component(folder, QJsonArray{group("whole", {
      edit.arg(knownMd5, QStringLiteral("status=\"5\" folder=\"/HOT/in\"")),
      edit.arg(knownMd5, QStringLiteral("status=\"5\"")),
      edit.arg(knownMd5, QStringLiteral("status=\"6\" folder=\"/hot/in\"")),
      edit.arg(knownMd5, QStringLiteral("status=\"5\" folder=\"/elsewhere\"")),
      QStringLiteral("<file md5=\"%1\" status=\"5\" folder=\"/hot/in\"/>").arg(knownMd5),
  })});
  CSocketClient client = link.client(component.port());
  ASSERT_TRUE(client.start());
  const std::vector<Reply> got = replies(component.result());
  client.waitForRequests();

  ASSERT_EQ(got.size(), 5u);
  // The filename attribute only names the reply's text. The copy in the wait action's folder keeps
  // the stored name, Report.PDF. The folder was asked for as /HOT/in and still matched.
  expectReply(got[0], 2, "r.pdf", "<comdll><warnings>font &lt;missing&gt;</warnings></comdll>");
  EXPECT_EQ(testsupport::readFile(folder.file(QStringLiteral("approved/Report.PDF"))), "%PDF-1.4 report bytes edited");
  EXPECT_TRUE(link.editor.lastElement.contains("<replace from=\"a\" to=\"b\"/>"));
  expectReply(got[1], 1, {}, errorReply("Status attribute requires a folder attribute"));
  // The folder is known here, but status 6 is not the wait action's 5; in the next request the
  // status fits and the folder is unknown.
  expectReply(got[2], 1, {}, errorReply("Package does not identify a wait action in Vandrel"));
  expectReply(got[3], 1, {}, errorReply("/elsewhere does not exist in Vandrel"));
  expectReply(got[4], 1, {}, errorReply("No action attribute in file element"));
}

TEST(SocketLink, AnOversizedLengthClosesTheLinkWithALogLine) {
  testsupport::ProgramFolder folder;
  Link link(folder);
  // A valid request goes along with the bad header. It must still be answered, so exactly one
  // reply is expected before the link closes.
  QJsonObject bad = group("whole", {QStringLiteral("<information/>")});
  bad[QStringLiteral("raw")] = QStringLiteral("00000000941121a10100");  // total 106,785
  bad[QStringLiteral("expect_close")] = true;
  FakeComponent component(folder, QJsonArray{bad});
  CSocketClient client = link.client(component.port());
  ASSERT_TRUE(client.start());
  const QJsonObject result = component.result();
  client.waitForRequests();

  EXPECT_TRUE(result[QStringLiteral("closed")].toBool());
  const std::vector<Reply> got = replies(result);
  ASSERT_EQ(got.size(), 1u);
  expectGuidReply(got[0], 2, {}, "Vandrel &amp; co");
  EXPECT_FALSE(client.IsRunning());
  // The log is closed before its file is read, so that the check looks at a finished file.
  Logs::instance().close();
  EXPECT_TRUE(testsupport::readFile(folder.file(QStringLiteral("Vandrel.log"))).contains(
      "Socket link to 127.0.0.1 closed: XML input length wrong 106785"));
}

TEST(SocketLink, TheLivenessProbeWritesNothingIntoTheControlStream) {
  testsupport::ProgramFolder folder;
  Link link(folder);
  platform::Event answered(true);
  // The event tells the test that the request has reached the client's handler. Stopping earlier
  // could end the link before there was anything to answer.
  link.services.supportInfo = [&answered] {
    answered.set();
    return QStringLiteral("info");
  };
  QJsonObject session = group("whole", {QStringLiteral("<information/>")});
  // The fake then reads the control stream until it ends: a probe byte in it
  // would show as "not closed".
  session[QStringLiteral("expect_close")] = true;
  FakeComponent component(folder, QJsonArray{session});
  CSocketClient client = link.client(component.port());
  ASSERT_TRUE(client.start());
  // Each IsRunning call probes the connection; several in a row would leave several stray bytes if
  // the probe wrote any.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.IsRunning());
  ASSERT_TRUE(answered.wait(10'000));
  // Waiting comes before stop(), so that the reply is out when the link goes down. The result is
  // fetched after stop(), because the fake reads until the stream ends.
  client.waitForRequests();
  client.stop();
  EXPECT_FALSE(client.IsRunning());
  const QJsonObject result = component.result();
  EXPECT_TRUE(result[QStringLiteral("closed")].toBool());
  ASSERT_EQ(replies(result).size(), 1u);
  expectGuidReply(replies(result)[0], 2, {}, "info");
}

// With a report to fill, a start is only a test: it returns true for a connection that worked, but
// leaves no link running.
TEST(SocketLink, StartWithAReportClosesTheTestConnectionAgain) {
  testsupport::ProgramFolder folder;
  Link link(folder);
  FakeComponent component(folder, QJsonArray{});
  CSocketClient client = link.client(component.port());
  QString report;
  EXPECT_TRUE(client.start(&report));
  EXPECT_EQ(report, QStringLiteral("Connection succeeded!"));
  EXPECT_FALSE(client.IsRunning());
  component.result();
}

TEST(SocketLink, AComponentThatDoesNotAnswerIsReportedWithTheUrlError) {
  testsupport::ProgramFolder folder;
  Link link(folder);
  // The same dead port serves as link port and web port, so the connection fails first and the web
  // request after it, whose error is the one reported.
  const QString port = QString::number(unusedPort());
  CSocketClient client = link.client(port);
  SocketLinkSettings settings = client.settings();
  settings.httpPort = port;
  settings.comUrl = QStringLiteral("/vandrelcom/com.dll");
  client.setSettings(settings);
  QString report;
  EXPECT_FALSE(client.start(&report));
  EXPECT_TRUE(report.startsWith(QStringLiteral("Error connecting to URL (error 7) "))) << report.toStdString();
  EXPECT_FALSE(client.IsRunning());
}

// The component's web server accepts and never answers: the test's request
// would wait out its half-minute limit, but a stop request ends it at once.
TEST(SocketLink, ATestWaitingOnASilentWebServerEndsWhenCancelled) {
  testsupport::ProgramFolder folder;
  Link link(folder);
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  // Nothing listens on the link port, which sends the start on to the web address, where the
  // silent peer waits.
  CSocketClient client = link.client(QString::number(unusedPort()));
  SocketLinkSettings settings = client.settings();
  settings.httpPort = QString::number(silent.port());
  settings.comUrl = QStringLiteral("/vandrelcom/com.dll");
  client.setSettings(settings);
  std::stop_source cancel;
  QString report;
  // Starts as true, so that the false checked below can only come from start(). The thread writes
  // it and the report; the test reads it after the join.
  bool started = true;
  std::thread test([&] { started = client.start(&report, cancel.get_token()); });
  // The cancel must hit a request that is under way, so the test first waits until the peer
  // reports the accepted connection.
  ASSERT_TRUE(testsupport::eventually([&] { return silent.output().contains(QStringLiteral("ACCEPTED")); }, 10'000));
  QElapsedTimer cancelled;
  cancelled.start();
  cancel.request_stop();
  test.join();
  EXPECT_LT(cancelled.elapsed(), 5'000) << "the request ends when cancelled";
  EXPECT_FALSE(started);
  EXPECT_FALSE(client.IsRunning());
}

TEST(SocketLink, AComponentStartedOverHttpIsReachedOnTheNextStart) {
  testsupport::ProgramFolder folder;
  Link link(folder);
  FakeComponent component(folder, QJsonArray{group("whole", {QStringLiteral("<ping/>")})}, true);
  CSocketClient client = link.client(component.port());
  SocketLinkSettings settings = client.settings();
  settings.httpPort = component.httpPort();
  settings.comUrl = QStringLiteral("/vandrelcom/com.dll");
  client.setSettings(settings);
  QString report;
  // A start with a report returns false even though the component was asked over HTTP to start;
  // the caller has to start again to get a link.
  EXPECT_FALSE(client.start(&report));
  EXPECT_EQ(report, QStringLiteral("Could not start listening"));
  ASSERT_TRUE(client.start());
  const QJsonObject result = component.result();
  // The list covers both starts: the plain address first, then the one with ?start, and no further
  // web request for the start that succeeds.
  EXPECT_EQ(result[QStringLiteral("http_paths")].toArray(),
            (QJsonArray{QStringLiteral("/vandrelcom/com.dll"), QStringLiteral("/vandrelcom/com.dll?start")}));
  ASSERT_EQ(replies(result).size(), 1u);
  expectGuidReply(replies(result)[0], 2, {});
}
