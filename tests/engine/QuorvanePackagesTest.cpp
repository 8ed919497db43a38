/*
 * Follows files through their reports to Quorvane: packed into a package message, held until a
 * receipt comes, then moved to the next action or kept in the list of waiting files until their
 * status arrives. Documents reach the client either through the fake service or straight through
 * documents().read. A file is found in the model's files in work or in waitFiles, and the checks
 * look at which list holds it, its state and its action index. The list of files in work is
 * shared, so the tests lock it before they look.
 */
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/ModelServices.h"
#include "model/quorvane/PackageReceipts.h"
#include "model/flow/TemplateNode.h"
#include "model/quorvane/WaitFiles.h"

#include "EngineTestWorkers.h"
#include "app/cipher/Base64.h"
#include "model/TestAction.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sys/xattr.h>

namespace {

// The documents below carry the same number as their statuscode; another value there would not
// match what the action waits for.
constexpr int awaitedStatus = 5;

// A test action that answers the Quorvane documents: it waits for
// `awaitedStatus` in the wait-for-status form, never keeps a file once its
// status arrived, sets a status and reports a STATUS entry.
class ReportingAction : public TestAction {
 public:
  using TestAction::TestAction;
  // Gives a status to wait for only when the base class says the action waits before its move, and
  // -1 otherwise.
  int quorvaneWaitStatus() const override { return waitsForStatusBeforeMove() ? awaitedStatus : -1; }
  bool keepsFileAfterStatus() const override { return false; }
  bool setsQuorvaneStatus() const override { return true; }
  // Returns a complete package element and reports its kind through packageKind. The name
  // attribute holds the folder, and filename the file's own name; the documents sent back use the
  // same two attributes.
  QString packageEntry(File& file, ModelServices&, QString& packageKind, const QDateTime&) const override {
    packageKind = QStringLiteral("STATUS");
    return QStringLiteral("<package filename=\"%1\" name=\"%2\">\n<action name=\"STATUS\" />\n</package>\n")
        .arg(file.name, file.folder);
  }
};

// A hot folder with one template of the given actions, in `model`.
struct Flow {
  // These pointers own nothing. The nodes belong to the model's tree, so a Flow may be dropped
  // while they live on.
  FolderNode* folder = nullptr;
  templateType* node = nullptr;
  std::vector<TestAction*> actions;
};

// Builds the tree from the top down: folder, template node, actions. The actions are added in the
// order given, so the position in the vector is the action index that the files use.
Flow makeFlow(FlowModel& model, const QString& path, std::vector<std::unique_ptr<TestAction>> actions) {
  Flow flow;
  flow.folder = &model.newFolder(path);
  auto definition = std::make_unique<filenameTemplateType>();
  definition->settings.extension = QStringLiteral("*.PDF");
  // The pattern is compiled after the extension is set and before the model takes the definition
  // over.
  definition->compile();
  auto node = std::make_unique<templateType>();
  node->filenameTemplate = &model.appendFilenameTemplate(std::move(definition));
  // The cast is valid because the node added here is a templateType; addFlowNode returns it under
  // a more general type.
  flow.node = static_cast<templateType*>(&addFlowNode(*flow.folder, std::move(node)));
  for (auto& action : actions) {
    // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
    flow.actions.push_back(action.get());
    addFlowNode(*flow.node, std::move(action));
  }
  return flow;
}

class QuorvanePackages : public ::testing::Test {
 protected:
  QuorvanePackages() : fake_(QStringLiteral("quorvane_fake.py")) {
    Logs::instance().setSlowLogging(true);
    Logs::instance().setTraceOn(true);
    Logs::instance().setFolder(folder_.path());
    services_.flowModel.runState().processingRunning = true;
    services_.flowModel.runState().processingAllowed = true;
    QDir().mkpath(folder_.file(QStringLiteral("DB files")));
    // addFile writes its temporary files here, so the folder must exist first.
    QDir().mkpath(folder_.file(QStringLiteral("TEMP/0001")));
    WaitFilesSettings waiting;
    waiting.dbFilesFolder = folder_.file(QStringLiteral("DB files/"));
    waiting.defaultFailFolder = folder_.file(QStringLiteral("FAIL/"));
    waiting.tempFolder = folder_.file(QStringLiteral("TEMP"));
    services_.waitFiles.setSettings(waiting);
    // Counts how often the queue of actions is woken. The callback holds this, so the destructor
    // removes it before the fixture goes.
    services_.flowModel.fileQueueWakes().set(FileQueue::performAction, [this] { ++actionWakes_; });
  }
  ~QuorvanePackages() override {
    // The order matters: the callback goes first, then the files are taken out under the lock and
    // freed after the lock is released. The files point to templates in the model, so they are
    // freed while services_ still exists.
    services_.flowModel.fileQueueWakes().set(FileQueue::performAction, {});
    {
      auto files = services_.flowModel.activeFiles().lock();
      leftovers_ = services_.flowModel.activeFiles().takeAll();
    }
    leftovers_.clear();
    services_.waitFiles.clear();
    services_.flowModel.runState().processingRunning = false;
    services_.flowModel.runState().processingAllowed = false;
    Logs::instance().close();
    Logs::instance().setSlowLogging(false);
  }

  // Only reads members and creates no folder; the constructor has already made the database folder
  // named here.
  QuorvaneClientSettings settings() const {
    QuorvaneClientSettings s;
    s.endpoint.hostname = QStringLiteral("127.0.0.1");
    s.endpoint.port = fake_.port();
    s.endpoint.quorvanefolder = QStringLiteral("/vandrel/");
    s.endpoint.password = QStringLiteral("pw");
    s.programFolder = folder_.path();
    s.dbFilesFolder = folder_.file(QStringLiteral("DB files/"));
    s.packagesFolder = folder_.file(QStringLiteral("packages"));
    return s;
  }

  void control(const QByteArray& json) {
    QuorvaneEndpoint e;
    e.hostname = QStringLiteral("127.0.0.1");
    e.port = fake_.port();
    CVandrelInternetSession(QStringLiteral("test"), e).post(QStringLiteral("/__control"), json);
  }

  // Keeps the bodies of POST requests and drops the GETs that fetch updates. The commands sent
  // with control are not in the record, so a test can expect exactly one body after one package
  // message.
  QList<QByteArray> posted() {
    QuorvaneEndpoint e;
    e.hostname = QStringLiteral("127.0.0.1");
    e.port = fake_.port();
    QList<QByteArray> bodies;
    const QJsonArray all =
        QJsonDocument::fromJson(CVandrelInternetSession(QStringLiteral("test"), e).get(QStringLiteral("/__requests")).body)
            .array();
    for (const QJsonValue& request : all) {
      if (request.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("POST")) {
        bodies << base64::decodeExact(request.toObject().value(QStringLiteral("body")).toString().toLatin1());
      }
    }
    return bodies;
  }

  // AB12345CD.pdf of package `guid`, waiting for its receipt before a move.
  File& addPackageFileAwaitingReceipt(const QString& guid) {
    std::vector<std::unique_ptr<TestAction>> actions;
    actions.push_back(std::make_unique<ReportingAction>(actionMoveCopyFolder, false, nullptr, true));
    const Flow flow = makeFlow(services_.flowModel, folder_.file(QStringLiteral("hot/")), std::move(actions));
    File& file = addFile(QStringLiteral("AB12345CD.pdf"), flow.node, fileAwaitingReceipt, 0);
    // A receipt releases the file only if its packageid equals this value.
    file.guid = guid;
    return file;
  }
  // Puts a file into work with a real temporary file behind it. The reference returned stays good
  // only while the file is in the model's list, since the list owns it; a test that needs a value
  // later copies it first.
  File& addFile(const QString& name, templateType* node, int state, int actionIndex) {
    auto file = std::make_unique<File>();
    file->name = name;
    file->folder = folder_.file(QStringLiteral("hot/"));
    file->setFileTemplate(node);
    file->setActionIndex(actionIndex);
    // A fixed text and not a digest of the content. The documents repeat it so that they match
    // this file.
    file->hash = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    file->tempName = folder_.file(QStringLiteral("TEMP/0001/") + name);
    testsupport::writeFile(file->tempName, "%PDF-1.4 " + name.toUtf8());
    // The text before the name is 9 bytes long, so AB12345CD.pdf with its 13 characters gives 22.
    // This equals the size on disk for ASCII names.
    file->size = 9 + std::uint64_t(name.size());
    file->itemCode = QStringLiteral("12345");
    file->projectCode = QStringLiteral("SPR");
    file->setState(state);
    auto files = services_.flowModel.activeFiles().lock();
    return services_.flowModel.activeFiles().append(std::move(file));
  }

  // First: the files in work name its templates until the destructor took them.
  ModelServices services_;
  testsupport::ProgramFolder folder_;
  testsupport::PeerProcess fake_;
  // Declared after services_ and so destroyed before it, as the files in it point to templates
  // there.
  std::vector<std::unique_ptr<File>> leftovers_;
  std::atomic<int> actionWakes_{0};
};

TEST_F(QuorvanePackages, PackageMessageCarriesFilesAndReceiptsAndTheReceiptMovesThemOn) {
  std::vector<std::unique_ptr<TestAction>> actions;
  actions.push_back(std::make_unique<ReportingAction>(actionMoveCopyFolder, true));
  actions.push_back(std::make_unique<ReportingAction>(actionMoveCopyFolder, false));
  const Flow flow = makeFlow(services_.flowModel, folder_.file(QStringLiteral("hot/")), std::move(actions));
  File& first = addFile(QStringLiteral("AB12345CD.pdf"), flow.node, filePackageReady, 0);
  File& second = addFile(QStringLiteral("AB12346CD.pdf"), flow.node, filePackageReady, 0);
  // Has no template, only a failure: it is reported with a FAIL action and has no next action to
  // go to.
  File& failed = addFile(QStringLiteral("broken.pdf"), nullptr, filePackageReady, 0);
  failed.editFailure().message = QStringLiteral("Error 5: no \"item\" code");
  failed.failFile = QStringLiteral("/fail/broken.pdf");
  File& untouched = addFile(QStringLiteral("busy.pdf"), flow.node, fileProcessing, 0);
  // A package received earlier. Its receipt travels in the next message and leaves the list once
  // that message is accepted.
  services_.receipts.add(QStringLiteral("incoming-1"));

  control(R"({"receipts": true})");
  QuorvaneClient client(settings(), services_, nullptr);
  // Sends the message and handles the reply in the same call, so the checks below need no waiting.
  client.processmessages();

  const QList<QByteArray> bodies = posted();
  ASSERT_EQ(bodies.size(), 1);
  const QByteArray& message = bodies[0];
  EXPECT_TRUE(message.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel type=\"PACKAGE\" packageid=\""));
  EXPECT_TRUE(message.contains("\">\n<packagereceipts>\n<packagereceipt packageid=\"incoming-1\"/></packagereceipts>\n<packages>\n"));
  EXPECT_TRUE(message.contains("<package filename=\"AB12345CD.pdf\""));
  EXPECT_TRUE(message.contains("<package filename=\"AB12346CD.pdf\""));
  // The quotes of the failure text have to become entities, or they would end the attribute early.
  EXPECT_TRUE(message.contains("<action name=\"FAIL\" failreason=\"Error 5: no &quot;item&quot; code\" failfile=\"/fail/broken.pdf\"/></package>\n"));
  EXPECT_FALSE(message.contains("busy.pdf"));
  EXPECT_TRUE(message.endsWith("</packages>\n</vandrel>\n"));

  // Quorvane's receipt moved the files on to their next action.
  auto files = services_.flowModel.activeFiles().lock();
  EXPECT_EQ(first.state(), fileReady);
  EXPECT_EQ(first.actionIndex(), 1);
  EXPECT_EQ(second.state(), fileReady);
  EXPECT_EQ(untouched.state(), fileProcessing);
  // Four files were added and one left. The reference to the failed file is not used after
  // processmessages, because the list that owned the file no longer holds it.
  EXPECT_EQ(services_.flowModel.activeFiles().size(), 3u);  // the failed file left
  EXPECT_GE(actionWakes_.load(), 1);
  EXPECT_TRUE(services_.receipts.entries().empty());
  EXPECT_TRUE(client.documents().awaitedPackageId().isEmpty());
}

TEST_F(QuorvanePackages, AMessageThatIsNotAcceptedLeavesTheFilesToBeReportedAgain) {
  std::vector<std::unique_ptr<TestAction>> actions;
  actions.push_back(std::make_unique<ReportingAction>(actionMoveCopyFolder, true));
  const Flow flow = makeFlow(services_.flowModel, folder_.file(QStringLiteral("hot2/")), std::move(actions));
  File& file = addFile(QStringLiteral("AB1.pdf"), flow.node, filePackageReady, 0);
  control(R"({"mode": "http500"})");
  QuorvaneClient client(settings(), services_, nullptr);
  // The HTTP error must not come out of this call as an exception, which would fail the test. The
  // file is left in the state in which the next message picks it up.
  client.processmessages();
  auto files = services_.flowModel.activeFiles().lock();
  EXPECT_EQ(file.state(), filePackageReady);
}

TEST_F(QuorvanePackages, WaitingFileSurvivesARestartAndIsReleasedByItsStatus) {
  File& file = addPackageFileAwaitingReceipt(QStringLiteral("PKG1"));
  // Positions count from 0 and include both ends: 2 to 6 in AB12345CD.pdf is 12345.
  file.itemCodeStart = 2;
  file.itemCodeEnd = 6;
  // Copied now, because the file leaves the list of files in work when its receipt is read.
  const QString tempPath = file.tempName;

  QuorvaneClient client(settings(), services_, nullptr);
  ASSERT_EQ(client.documents().read(
                "<Quorvane authenticated=\"1\" type=\"PACKAGE\"><PACKAGERECEIPT packageid=\"PKG1\"/></Quorvane>", true),
            quorvanePackage);
  // Confirmed: the file waits in the list of waiting files, not in work.
  {
    // The lock is held only inside this block, so it is free again before the client goes on with
    // its work.
    auto files = services_.flowModel.activeFiles().lock();
    EXPECT_EQ(services_.flowModel.activeFiles().size(), 0u);
  }
  ASSERT_EQ(services_.waitFiles.size(), 1u);
  // The record as text, compared below with the attribute on disk and with the entry after
  // loading.
  const QString line = services_.waitFiles.entries()[0]->recordLine();
  QByteArray stream(4096, '\0');
  // The record is also kept as an extended attribute on the temporary file itself. getxattr
  // returns the length, or -1 on failure, so the length is checked before it is used to cut the
  // buffer.
  const ssize_t length = ::getxattr(QFile::encodeName(tempPath).constData(), "user.VandrelBackup", stream.data(), 4096);
  ASSERT_GT(length, 0);
  stream.truncate(length);
  EXPECT_EQ(stream, "1\r\n" + line.toUtf8() + "\r\n");

  // A restart while it waits.
  ASSERT_TRUE(services_.waitFiles.save());
  // load has to replace the entries in memory; if it added to them, the size would be 2.
  ASSERT_TRUE(services_.waitFiles.load());
  ASSERT_EQ(services_.waitFiles.size(), 1u);
  EXPECT_EQ(services_.waitFiles.entries()[0]->recordLine(), line);

  // Quorvane sends the status: the file is back in work at its waiting action, renamed by its new item code.
  const QByteArray update = "<Quorvane authenticated=\"1\" type=\"PACKAGE\"><packages packageid=\"in-2\">"
                            "<PACKAGE filename=\"AB12345CD.pdf\" name=\"" + folder_.file(QStringLiteral("hot/")).toUtf8() +
                            "\" hash=\"0123456789ABCDEF0123456789ABCDEF\" statuscode=\"5\" itemcode=\"999\"/></packages></Quorvane>";
  // Only the quotes need escaping, as the document is built without newlines.
  control(R"({"updates": [")" + QByteArray(update).replace("\"", "\\\"") + R"("]})");
  EXPECT_TRUE(client.getupdate());
  auto files = services_.flowModel.activeFiles().lock();
  ASSERT_EQ(services_.flowModel.activeFiles().size(), 1u);
  File& back = services_.flowModel.activeFiles().at(0);
  EXPECT_EQ(back.state(), fileReady);
  // The file comes back at the action that was waiting and not at the one after it, so that action
  // can now do its move.
  EXPECT_EQ(back.actionIndex(), 0);
  // The next test starts with this byte at 0; here the arrival of the status has set it to 1.
  EXPECT_EQ(back.extras().statusCodeChange, QByteArray(1, '\1'));
  // The content stays in the same temporary file through the wait and the rename; only the file's
  // name changes.
  EXPECT_EQ(back.tempName, tempPath);
  EXPECT_EQ(back.name, QStringLiteral("AB999CD.pdf"));
  // The new code 999 has three characters, so it covers positions 2 to 4 and the end moves from 6
  // to 4.
  EXPECT_EQ(back.itemCodeEnd, 4);
  EXPECT_EQ(services_.waitFiles.size(), 0u);  // the action does not keep the file
  EXPECT_GE(actionWakes_.load(), 1);
}

TEST_F(QuorvanePackages, ItemCodesThatAreNoPlainNamesAreRefused) {
  std::vector<std::unique_ptr<TestAction>> actions;
  actions.push_back(std::make_unique<ReportingAction>(actionMoveCopyFolder, false, nullptr, true));
  const Flow flow = makeFlow(services_.flowModel, folder_.file(QStringLiteral("hot3/")), std::move(actions));
  File& file = addFile(QStringLiteral("AB12345CD.pdf"), flow.node, fileWaiting, 0);
  // addFile sets the folder hot, but this flow has its own. The document below takes its name
  // attribute from here, so the two agree.
  file.folder = folder_.file(QStringLiteral("hot3/"));
  file.itemCodeStart = 2;
  file.itemCodeEnd = 6;
  file.editExtras().statusCodeChange = QByteArray(1, '\0');
  QuorvaneClient client(settings(), services_, nullptr);
  // Put in place of 12345, the first code would give a name such as AB../../etcCD.pdf, which leads
  // out of the folder. The last one holds no slash and has to be refused too.
  for (const char* code : {"../../etc", "a/b", ".."}) {
    const QByteArray document = "<Quorvane authenticated=\"1\" type=\"PACKAGE\"><PACKAGE filename=\"AB12345CD.pdf\" name=\"" +
                                file.folder.toUtf8() + "\" hash=\"0123456789ABCDEF0123456789ABCDEF\" itemcode=\"" +
                                code + "\"/></Quorvane>";
    client.documents().read(document, true);
    // Taken anew in each round and released at its end, before the next document is read. The same
    // file serves all rounds, so its name must be unchanged after each code.
    auto files = services_.flowModel.activeFiles().lock();
    EXPECT_EQ(file.name, QStringLiteral("AB12345CD.pdf")) << code;
  }
}

}  // namespace

TEST_F(QuorvanePackages, AReplacementGoesToTheActivatedFileAndToNoneOnceItLeft) {
  // The node belongs to the model, so the pointer stays good after the file itself is gone. It is
  // needed again for the second file.
  templateType* const node = addPackageFileAwaitingReceipt(QStringLiteral("PKG1")).fileTemplate();
  QuorvaneClient client(settings(), services_, nullptr);
  ASSERT_EQ(client.documents().read(
                "<Quorvane authenticated=\"1\" type=\"PACKAGE\"><PACKAGERECEIPT packageid=\"PKG1\"/></Quorvane>", true),
            quorvanePackage);
  ASSERT_EQ(services_.waitFiles.size(), 1u);
  // Its status activates the waiting file: a replacement that follows is its.
  const QByteArray activation = "<Quorvane authenticated=\"1\" type=\"PACKAGE\"><packages packageid=\"in-2\">"
                                "<PACKAGE filename=\"AB12345CD.pdf\" name=\"" +
                                folder_.file(QStringLiteral("hot/")).toUtf8() +
                                "\" hash=\"0123456789ABCDEF0123456789ABCDEF\" statuscode=\"5\"/></packages></Quorvane>";
  // Carries the awaited status 5 but no item code, so the file returns to work under its old name.
  client.documents().read(activation, true);
  const QByteArray replacement = "<Quorvane authenticated=\"1\" type=\"PACKAGE\"><packages packageid=\"in-3\">"
                                 "<replacement orgtext=\"Beta\" newtext=\"Omi\" replacementtype=\"1\"/></packages></Quorvane>";
  // The document names no file, so the client has to remember which one was activated last.
  client.documents().read(replacement, true);
  {
    auto files = services_.flowModel.activeFiles().lock();
    ASSERT_EQ(services_.flowModel.activeFiles().size(), 1u);
    EXPECT_EQ(services_.flowModel.activeFiles().at(0).extras().replacements,
              std::vector<QString>{QStringLiteral("<replacement orgtext=\"Beta\" newtext=\"Omi\" replacementtype=\"1\"/>")});
    // The file leaves the files in work another way (delivered, failed) and is freed.
    leftovers_ = services_.flowModel.activeFiles().takeAll();
  }
  // Frees the file after the lock is released, while the client that activated it is still alive.
  leftovers_.clear();
  // A later replacement finds no file (the address sanitizer saw the freed one read before).
  addFile(QStringLiteral("AB12345EF.pdf"), node, fileReady, 0);
  // The same document as before; this time no file may take it.
  client.documents().read(replacement, true);
  auto files = services_.flowModel.activeFiles().lock();
  ASSERT_EQ(services_.flowModel.activeFiles().size(), 1u);
  EXPECT_TRUE(services_.flowModel.activeFiles().at(0).extras().replacements.empty());
}
