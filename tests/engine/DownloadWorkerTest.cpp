// The download workers against a real FTP server on 127.0.0.1: files placed
// on the server reach intake and leave the server, mirror folders keep what
// they took across a restart, a renamed remote directory is renamed in the
// synchronised folder, the workers of a group never fetch one file twice
// (nor does a listing the server answered before a worker took a file offer
// it again), interrupted downloads resume, a file being downloaded that no template
// takes once the workers resume is aborted, a priority folder of another
// folder of the group cuts a walk short, and failures stay folder errors.
#include "app/Logs.h"
#include "engine/download/DownloadProgress.h"
#include "engine/download/DownloadSetup.h"
#include "engine/download/FtpFolderListing.h"

#include "engine/CPolling.h"
#include "engine/WorkerRegistry.h"
#include "engine/intake/IntakeServices.h"
#include "model/files/ActiveFiles.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowTree.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/scan/FolderAccess.h"
#include "model/flow/FolderDatabases.h"
#include "model/SampleFlow.h"
#include "platform/Clock.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace {

using testsupport::randomBytes;

// A flow with one FTP hot folder ("/in" on the test server) and its template.
struct FtpFlow {
  explicit FtpFlow(int port, MirrorMode mirror = mirrorOff, bool withTemplate = true) {
    FlowGroup& flow = sample.flow(QStringLiteral("flow"));
    group = &flow;
    folder = &sample.folder(QStringLiteral("ftp://127.0.0.1/in"));
    addFlowNode(flow, *folder);
    FolderSettings& s = folder->settings;
    s.remote = true;
    s.ftpServer = true;
    s.ftphostname = QStringLiteral("127.0.0.1");
    s.ftpusername = QStringLiteral("vandrel");
    s.ftppassword = QStringLiteral("secret");
    s.passiveftp = true;
    s.ftpport = static_cast<std::uint16_t>(port);
    s.ftpfolder = QStringLiteral("/in");
    s.recursive = true;
    s.mirror = mirror;
    folder->inUse = 1;
    if (!withTemplate) return;
    filenameTemplateType& pdf = sample.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
    pdf.compile();
    node = &sample.templateNode(*folder, pdf);
    definition = &pdf;
  }
  // A second hot folder `remotePath` on the same server, in the same flow.
  FolderNode& another(const QString& remotePath) {
    FolderNode& other = sample.folder(QStringLiteral("ftp://127.0.0.1") + remotePath);
    addFlowNode(*group, other);
    other.settings = folder->settings;
    other.settings.ftpfolder = remotePath;
    other.inUse = 1;
    sample.templateNode(other, *definition);
    return other;
  }
  SampleFlow sample;
  FlowGroup* group = nullptr;
  FolderNode* folder = nullptr;
  templateType* node = nullptr;
  filenameTemplateType* definition = nullptr;
};

class DownloadWorkerTest : public testing::Test {
 protected:
  DownloadWorkerTest() {
    QDir().mkpath(serverFile(QStringLiteral("in")));
    QDir().mkpath(tempBase());
    environment_ = std::make_shared<DownloadEnvironment>();
    environment_->runState->processingRunning = true;
    environment_->runState->processingAllowed = true;
    environment_->intake->tempFolder.setBase(tempBase());
    auto settings = std::make_shared<DownloadSettings>();
    settings->ftp.timeouts = {5, 10, 10};
    settings->ftp.rollback = 1000;
    settings->ftp.logFtp = true;
    settings->ftp.programFolder = program_.path();
    settings->remotePollInterval = 200;
    environment_->settings.store(std::move(settings));
  }

  ~DownloadWorkerTest() override {
    environment_->runState->processingRunning = false;
  }

  QString serverFile(const QString& name) const { return program_.file(QStringLiteral("server/") + name); }
  QString tempBase() const { return program_.file(QStringLiteral("temp/")); }
  QString dbFolder() const { return program_.file(QStringLiteral("DB files/")); }

  void startServer(QStringList extra = {}) {
    server_.reset();
    server_ = std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("ftp_peer.py"), QStringList{QStringLiteral("--root"), program_.file(QStringLiteral("server"))} + extra);
  }
  int port() const { return server_->port(); }

  void put(const QString& name, const QByteArray& content) {
    QDir().mkpath(QFileInfo(serverFile(QStringLiteral("in/") + name)).path());
    testsupport::writeFile(serverFile(QStringLiteral("in/") + name), content);
  }

  std::shared_ptr<downloadProgress> group(FolderNode& folder, int threads = 0) {
    auto progress = std::make_shared<downloadProgress>(0, 1, std::vector<FolderNode*>{&folder}, environment_);
    progress->createThreads(threads);
    return progress;
  }

  // The files in work of `model` by name (with their temporary copies' content).
  static std::map<QString, QByteArray> activeFiles(const FlowModel& model) {
    const ActiveFiles& list = model.activeFiles();
    auto lock = list.lock();
    std::map<QString, QByteArray> files;
    for (const auto& file : list.records()) files[file->name] = testsupport::readFile(file->tempName);
    return files;
  }

  // How often each remote file was fetched, from the workers' protocol logs.
  std::map<QString, int> retrievals() const {
    std::map<QString, int> counts;
    static const QRegularExpression retr(QStringLiteral("^> RETR (.*)$"));
    QDirIterator logs(program_.path(), {QStringLiteral("ftptest*.txt")}, QDir::Files);
    while (logs.hasNext()) {
      for (const QString& line : testsupport::readLines(logs.next())) {
        const auto match = retr.match(line);
        if (match.hasMatch()) ++counts[match.captured(1)];
      }
    }
    return counts;
  }

  // The commands of every protocol log in the order sent ("CWD /in/d001/"),
  // for a group without download threads (one log).
  std::vector<QString> commands() const {
    std::vector<QString> sent;
    QDirIterator logs(program_.path(), {QStringLiteral("ftptest*.txt")}, QDir::Files);
    while (logs.hasNext()) {
      for (const QString& line : testsupport::readLines(logs.next())) {
        if (line.startsWith(QStringLiteral("> "))) sent.push_back(line.mid(2));
      }
    }
    return sent;
  }

  // The temporary copies in the temporary folder.
  std::vector<QFileInfo> temporaryFiles() const {
    std::vector<QFileInfo> found;
    QDirIterator it(tempBase(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found.emplace_back(it.next());
    return found;
  }

  testsupport::ProgramFolder program_;
  std::unique_ptr<testsupport::PeerProcess> server_;
  std::shared_ptr<DownloadEnvironment> environment_;
};

}  // namespace

TEST_F(DownloadWorkerTest, FilesPlacedOnTheServerArriveInIntakeAndLeaveTheServer) {
  startServer();
  FtpFlow flow(port());
  const QByteArray a = randomBytes(200'000, 1);
  const QByteArray b = randomBytes(1'000, 2);
  put(QStringLiteral("a.pdf"), a);
  put(QStringLiteral("sub/b.pdf"), b);
  put(QStringLiteral("notes.txt"), "no template takes it");

  EXPECT_EQ(group(*flow.folder)->remoteFolderCheck(), 0u);

  const auto files = activeFiles(flow.sample.model);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.at(QStringLiteral("a.pdf")), a);
  EXPECT_EQ(files.at(QStringLiteral("b.pdf")), b);
  {
    auto lock = flow.sample.model.activeFiles().lock();
    for (const auto& file : flow.sample.model.activeFiles().records()) {
      EXPECT_TRUE(file->tempName.startsWith(tempBase()));
      EXPECT_EQ(file->folder, file->name == QStringLiteral("a.pdf") ? QStringLiteral("/in/") : QStringLiteral("/in/sub/"));
      EXPECT_EQ(file->hash.size(), 32);
    }
  }
  EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("in/a.pdf"))));
  EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("in/sub/b.pdf"))));
  EXPECT_TRUE(QFileInfo::exists(serverFile(QStringLiteral("in/notes.txt"))));
  // Folders that do not mirror get no identity files.
  EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("in/sub/.rsrc"))));
  EXPECT_TRUE(flow.folder->errorText().isEmpty());
}

TEST_F(DownloadWorkerTest, AMirroredFolderDoesNotOfferItsFilesAgainAfterARestart) {
  startServer();
  for (const bool cleanClose : {true, false}) {
    SCOPED_TRACE(cleanClose ? "clean close" : "crash");
    QDir(dbFolder()).removeRecursively();
    QDir(serverFile(QStringLiteral("in"))).removeRecursively();
    environment_->serverBusy = std::make_shared<ServerBusyTable>();
    put(QStringLiteral("a.pdf"), randomBytes(5'000, 3));
    put(QStringLiteral("sub/b.pdf"), randomBytes(7'000, 4));
    CSave writer;
    {
      FtpFlow before(port(), mirrorNormal);
      group(*before.folder)->remoteFolderCheck();
      EXPECT_EQ(activeFiles(before.sample.model).size(), 2u);
      // Mirror folders leave the files on the server.
      EXPECT_TRUE(QFileInfo::exists(serverFile(QStringLiteral("in/a.pdf"))));
      ASSERT_TRUE(saveFolderDatabases(before.sample.model, writer, {dbFolder(), QString()}, cleanClose));
    }
    // The restart: a new process with a new model and fresh server-busy records.
    environment_->serverBusy = std::make_shared<ServerBusyTable>();
    FtpFlow after(port(), mirrorNormal);
    loadFolderDatabases(after.sample.model, writer, {dbFolder(), QString()});
    auto restarted = group(*after.folder);
    restarted->remoteFolderCheck();
    EXPECT_TRUE(after.folder->scanned);
    EXPECT_TRUE(activeFiles(after.sample.model).empty());

    // A file that changes on the server is offered again.
    put(QStringLiteral("sub/b.pdf"), randomBytes(9'000, 5));
    restarted->remoteFolderCheck();
    const auto files = activeFiles(after.sample.model);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, QStringLiteral("b.pdf"));
  }
}

TEST_F(DownloadWorkerTest, ARenamedRemoteDirectoryIsRenamedInTheSynchronisedFolder) {
  startServer();
  FtpFlow flow(port(), mirrorNormal);
  const QString mirrorPath = program_.file(QStringLiteral("mirror/"));
  QDir().mkpath(mirrorPath);
  FolderNode& mirror = flow.sample.folder(mirrorPath);
  mirror.settings.mirror = mirrorNormal;
  mirror.settings.recursive = true;
  flow.folder->synchronizeFolders.push_back(&mirror);
  ScanHooks hooks;

  put(QStringLiteral("Job1/a.pdf"), "job one");
  auto progress = group(*flow.folder);
  progress->remoteFolderCheck();
  EXPECT_EQ(activeFiles(flow.sample.model).size(), 1u);
  EXPECT_EQ(QFileInfo(serverFile(QStringLiteral("in/Job1/.rsrc/VandrelID"))).size(), 16);
  mirror.process(hooks);
  ASSERT_TRUE(QFileInfo(mirrorPath + QStringLiteral("Job1")).isDir());
  // What the flow's copy action would have delivered.
  testsupport::writeFile(mirrorPath + QStringLiteral("Job1/a.pdf"), "job one");
  mirror.process(hooks);

  ASSERT_TRUE(QDir().rename(serverFile(QStringLiteral("in/Job1")), serverFile(QStringLiteral("in/Job2"))));
  progress->remoteFolderCheck();
  EXPECT_EQ(activeFiles(flow.sample.model).size(), 1u);  // the moved file is known
  mirror.process(hooks);
  EXPECT_FALSE(QFileInfo::exists(mirrorPath + QStringLiteral("Job1")));
  EXPECT_EQ(testsupport::readFile(mirrorPath + QStringLiteral("Job2/a.pdf")), "job one");
  EXPECT_NE(flow.folder->rootSubFolder.findChild(QStringLiteral("Job2")), nullptr);
  EXPECT_EQ(flow.folder->rootSubFolder.findChild(QStringLiteral("Job1")), nullptr);

  // A new remote directory gets its counterpart; a vanished one takes its copy along.
  put(QStringLiteral("Job3/c.pdf"), "job three");
  ASSERT_TRUE(QDir(serverFile(QStringLiteral("in/Job2"))).removeRecursively());
  progress->remoteFolderCheck();
  progress->remoteFolderCheck();
  mirror.process(hooks);
  EXPECT_TRUE(QFileInfo(mirrorPath + QStringLiteral("Job3")).isDir());
  EXPECT_FALSE(QFileInfo::exists(mirrorPath + QStringLiteral("Job2/a.pdf")));
}

TEST_F(DownloadWorkerTest, ASynchronisedFolderOnTheServerFollowsItsLocalSource) {
  startServer();
  FtpFlow flow(port(), mirrorNormal, false);
  FolderNode& copies = *flow.folder;
  const QString sourcePath = program_.file(QStringLiteral("source/"));
  QDir().mkpath(sourcePath + QStringLiteral("A"));
  testsupport::writeFile(sourcePath + QStringLiteral("A/x.pdf"), "x");
  FolderNode& source = flow.sample.folder(sourcePath);
  source.settings.mirror = mirrorNormal;
  source.settings.recursive = true;
  source.synchronizeFolders.push_back(&copies);
  ScanHooks hooks;
  hooks.offer = [](FoundFile& entry, subFolderType&) { entry.scanState = scanHandled; };

  source.process(hooks);
  auto progress = group(copies);
  progress->remoteFolderCheck();
  EXPECT_TRUE(QFileInfo(serverFile(QStringLiteral("in/A"))).isDir());
  EXPECT_EQ(QFileInfo(serverFile(QStringLiteral("in/A/.rsrc/VandrelID"))).size(), 16);
  put(QStringLiteral("A/x.pdf"), "x");  // what the flow's upload would have delivered
  progress->remoteFolderCheck();
  EXPECT_TRUE(activeFiles(flow.sample.model).empty());  // a folder without templates only keeps its list

  ASSERT_TRUE(QDir().rename(sourcePath + QStringLiteral("A"), sourcePath + QStringLiteral("B")));
  source.process(hooks);
  progress->remoteFolderCheck();
  EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("in/A"))));
  EXPECT_EQ(testsupport::readFile(serverFile(QStringLiteral("in/B/x.pdf"))), "x");

  ASSERT_TRUE(QFile::remove(sourcePath + QStringLiteral("B/x.pdf")));
  source.process(hooks);
  progress->remoteFolderCheck();
  EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("in/B/x.pdf"))));
}

TEST_F(DownloadWorkerTest, TheWorkersOfAGroupNeverDownloadOneFileTwice) {
  startServer();
  FtpFlow flow(port());
  flow.folder->settings.ftpdownloadthreads = 3;
  constexpr int count = 40;
  for (int i = 0; i < count; ++i) put(QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0')), randomBytes(20'000, quint32(i)));
  environment_->folders = [&] { return std::vector<FolderNode*>{flow.folder}; };

  WorkerRegistry registry;
  const auto groups = setupDownloadWorkers(registry, environment_);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0]->threads().size(), 3u);
  EXPECT_EQ(flow.folder->downloadThread, 0);
  for (const auto& worker : registry.workers(WorkerSlot::download)) worker->start();
  const bool done = testsupport::eventually([&] { return activeFiles(flow.sample.model).size() == std::size_t(count); });
  for (const auto& worker : registry.workers(WorkerSlot::download)) worker->stop(true);
  ASSERT_TRUE(done) << activeFiles(flow.sample.model).size();

  const auto fetched = retrievals();
  EXPECT_EQ(fetched.size(), std::size_t(count));
  for (const auto& [path, times] : fetched) EXPECT_EQ(times, 1) << path.toStdString();
  // Each thread of the group logs into a file of its own, named with its index.
  for (int index = 0; index < 3; ++index) {
    const QString pattern = QStringLiteral("ftptest*thread %1*_%1.txt").arg(index);
    EXPECT_EQ(QDir(program_.path()).entryList({pattern}, QDir::Files).size(), 1) << pattern.toStdString();
  }
  const auto files = activeFiles(flow.sample.model);
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(files.count(name)) << name.toStdString();
    EXPECT_EQ(files.at(name), randomBytes(20'000, quint32(i)));
    EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("in/") + name)));
  }
}

// The window of the test above made certain: the group's listing is asked
// for, a worker downloads and deletes the file, then the listing (which
// still shows it) is merged.
TEST_F(DownloadWorkerTest, AListingAskedForBeforeAWorkerTookAFileDoesNotOfferItAgain) {
  platform::ManualClock clock(1'000);
  const platform::ScopedClock scoped(clock);
  FtpFlow flow(21);
  subFolderType& root = flow.folder->rootSubFolder;
  const std::vector<ftp::FtpListEntry> listing{
      {QStringLiteral("f.pdf"), ftp::FtpListEntry::File, 20'000, QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC)}};
  LocalFolderAccess access;
  const ScanHooks hooks;
  const auto noChecksum = [](FoundFile&) {};
  mergeFtpListing(root, listing, clock.tickCount(), access, hooks, noChecksum);
  FoundFile* entry = root.findByName(QStringLiteral("f.pdf"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->scanState, scanReady);
  entry->scanState = scanDownloading;  // claimed by a worker

  clock.advance(1'000);
  const std::uint64_t asked = clock.tickCount();
  clock.advance(10);
  {
    std::lock_guard tree(flow.folder->treeLock());
    root.dropTakenEntry(*entry);
  }
  mergeFtpListing(root, listing, asked, access, hooks, noChecksum);
  EXPECT_EQ(root.findByName(QStringLiteral("f.pdf")), nullptr);

  // Listed again by a listing asked for later, it is a new file of that name.
  clock.advance(1'000);
  mergeFtpListing(root, listing, clock.tickCount(), access, hooks, noChecksum);
  entry = root.findByName(QStringLiteral("f.pdf"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->scanState, scanReady);
}

TEST_F(DownloadWorkerTest, AnInterruptedDownloadResumesBeforeTheBreak) {
  const QByteArray content = randomBytes(300'000, 7);
  put(QStringLiteral("big.pdf"), content);
  startServer({QStringLiteral("--drop-after"), QStringLiteral("100000")});
  FtpFlow flow(port());
  auto progress = group(*flow.folder);
  progress->remoteFolderCheck();
  EXPECT_TRUE(activeFiles(flow.sample.model).empty());
  const FoundFile* entry = flow.folder->rootSubFolder.findByName(QStringLiteral("big.pdf"));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->file(), nullptr);
  EXPECT_EQ(entry->scanState, scanReady);
  EXPECT_EQ(entry->file()->extras().resumeOffset, 99'000u);
  EXPECT_EQ(QFileInfo(entry->file()->tempName).size(), 99'000);
  EXPECT_EQ(flow.sample.model.resumeFiles().snapshot().size(), 1u);
  EXPECT_TRUE(QFileInfo::exists(serverFile(QStringLiteral("in/big.pdf"))));

  startServer();
  flow.folder->settings.ftpport = static_cast<std::uint16_t>(port());
  progress->remoteFolderCheck();
  const auto files = activeFiles(flow.sample.model);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.at(QStringLiteral("big.pdf")), content);
  EXPECT_EQ(flow.sample.model.resumeFiles().snapshot().size(), 0u);
  EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("in/big.pdf"))));
  const auto fetched = retrievals();
  EXPECT_EQ(fetched.at(QStringLiteral("/in/big.pdf")), 2);
}

TEST_F(DownloadWorkerTest, ResumingTheWorkersChecksTheFilesBeingDownloadedAgainstTheProjects) {
  struct Case {
    const char* name;
    int threads;
    bool projectStays;
  };
  for (const Case& c : {Case{"group downloads itself, project gone", 0, false},
                        Case{"download thread, project gone", 1, false},
                        Case{"download thread, project still there", 1, true}}) {
    SCOPED_TRACE(c.name);
    QDir(tempBase()).removeRecursively();
    QDir(serverFile(QStringLiteral("in"))).removeRecursively();
    const QByteArray content = randomBytes(300'000, 11);
    put(QStringLiteral("JOB1_a.pdf"), content);
    // 50,000 bytes a second: the download lasts six seconds.
    startServer({QStringLiteral("--slow"), QStringLiteral("50000")});
    FtpFlow flow(port());
    flow.folder->settings.ftpdownloadthreads = c.threads;
    FilenameTemplateSettings& rule = flow.definition->settings;
    rule.nopccheck = false;  // the project code runs up to the first "_"
    rule.pcfrom = {0, {}};
    rule.pcto = {-1, QStringLiteral("_")};
    flow.sample.action(*flow.node, actionMoveCopyFolder, false);
    auto project = std::make_unique<ProjectType>();
    project->filename_text = QStringLiteral("JOB1");
    flow.sample.model.projects.push_back(std::move(project));
    environment_->folders = [&] { return std::vector<FolderNode*>{flow.folder}; };
    environment_->serverBusy = std::make_shared<ServerBusyTable>();

    // A new list retires the old projects rather than freeing them while
    // files still point at them; they outlive the workers.
    std::vector<std::unique_ptr<ProjectType>> retired;
    CPolling polling;
    setupDownloadWorkers(polling.workers(), environment_);
    for (const auto& worker : polling.workers().workers(WorkerSlot::download)) worker->start();
    ASSERT_TRUE(testsupport::eventually([&] {
      const auto parts = temporaryFiles();
      return !parts.empty() && parts.front().size() > 0;
    }));
    // What a new project list from Quorvane does before the workers resume.
    if (!c.projectStays) {
      std::lock_guard lock(flow.sample.model.quorvaneListsLock);
      retired = std::move(flow.sample.model.projects);
      flow.sample.model.projects.clear();
    }
    polling.resumeAll();

    if (c.projectStays) {
      EXPECT_TRUE(testsupport::eventually([&] { return activeFiles(flow.sample.model).size() == 1; }));
      EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("in/JOB1_a.pdf"))));
    } else {
      // Aborted at once, not after the six seconds: its part goes, the file stays on the server.
      EXPECT_TRUE(testsupport::eventually([&] { return temporaryFiles().empty(); }, 2000));
      EXPECT_TRUE(activeFiles(flow.sample.model).empty());
      EXPECT_EQ(testsupport::readFile(serverFile(QStringLiteral("in/JOB1_a.pdf"))), content);
      const FoundFile* entry = flow.folder->rootSubFolder.findByName(QStringLiteral("JOB1_a.pdf"));
      ASSERT_NE(entry, nullptr);
      EXPECT_TRUE(testsupport::eventually([&] {
        std::lock_guard guard(flow.folder->rootSubFolder.lock());
        return entry->scanState == scanReady;
      }));
      // The entry's file belongs to the worker that takes it: read it once they have ended.
      for (const auto& worker : polling.workers().workers(WorkerSlot::download)) worker->stop(true);
      EXPECT_EQ(entry->file(), nullptr);
    }
    for (const auto& worker : polling.workers().workers(WorkerSlot::download)) worker->stop(true);
  }
}

TEST_F(DownloadWorkerTest, AWalkEndsWhenTheGroupIsAskedForAPriorityFolderOfAnotherFolderAndGoesOnWhereItWas) {
  constexpr int subFolders = 300;
  for (int i = 0; i < subFolders; ++i) put(QStringLiteral("d%1/note.txt").arg(i, 3, 10, QLatin1Char('0')), "no template");
  QDir().mkpath(serverFile(QStringLiteral("urgent")));
  testsupport::writeFile(serverFile(QStringLiteral("urgent/x.pdf")), "wanted now");
  startServer();
  FtpFlow flow(port());
  FolderNode& urgent = flow.another(QStringLiteral("/urgent"));
  environment_->folders = [&] { return std::vector<FolderNode*>{flow.folder, &urgent}; };
  WorkerRegistry registry;
  const auto groups = setupDownloadWorkers(registry, environment_);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0]->folders().size(), 2u);

  groups[0]->start();
  // The walk of the first folder is under way: ask for the other folder now.
  ASSERT_TRUE(testsupport::eventually([&] {
    std::lock_guard guard(flow.folder->rootSubFolder.lock());
    return flow.folder->resumeFolder != nullptr;
  }));
  urgent.pollNow(&urgent.rootSubFolder);
  const bool fetched = testsupport::eventually([&] { return activeFiles(flow.sample.model).size() == 1; });
  // The next walk of the first folder has begun (its sub folders' listings).
  const auto secondWalk = [&] {
    const auto sent = commands();
    const auto retr = std::find(sent.begin(), sent.end(), QStringLiteral("RETR /urgent/x.pdf"));
    return retr != sent.end() &&
           std::any_of(retr, sent.end(), [](const QString& c) { return c.startsWith(QStringLiteral("CWD /in/")); });
  };
  const bool walkedOn = testsupport::eventually(secondWalk);
  groups[0]->stop(true);
  ASSERT_TRUE(fetched);
  ASSERT_TRUE(walkedOn);

  const auto sent = commands();
  const auto retr = std::find(sent.begin(), sent.end(), QStringLiteral("RETR /urgent/x.pdf"));
  std::vector<QString> before;
  for (auto it = sent.begin(); it != retr; ++it) {
    if (it->startsWith(QStringLiteral("CWD /in/d"))) before.push_back(*it);
  }
  // Fetched before the walk under way had read the first folder's tree.
  ASSERT_FALSE(before.empty());
  EXPECT_LT(before.size(), std::size_t(subFolders));
  // The first folder's next walk starts at the sub folder the cut walk was reading.
  const auto next = std::find_if(retr, sent.end(), [](const QString& c) { return c.startsWith(QStringLiteral("CWD /in/")); });
  EXPECT_EQ(*next, before.back());
}

TEST_F(DownloadWorkerTest, AnUnreachableServerIsAFolderErrorAndTheNextPassRecovers) {
  put(QStringLiteral("a.pdf"), "content");
  startServer();
  const int livePort = port();
  server_.reset();
  FtpFlow flow(livePort);
  auto progress = group(*flow.folder, 1);
  EXPECT_EQ(progress->remoteFolderCheck(), 0u);
  EXPECT_TRUE(flow.folder->errorText().startsWith(QStringLiteral("Could not connect to FTP server"))) << flow.folder->errorText().toStdString();
  // A download worker meeting the dead server gives up quietly.
  EXPECT_FALSE(progress->threads()[0]->processDownloads(*flow.folder));

  startServer();
  flow.folder->settings.ftpport = static_cast<std::uint16_t>(port());
  progress->remoteFolderCheck();
  EXPECT_EQ(flow.folder->errorType.load(), 0);
  EXPECT_TRUE(activeFiles(flow.sample.model).empty());  // listed: the download threads take it
  server_.reset();
  EXPECT_FALSE(progress->threads()[0]->processDownloads(*flow.folder));
  const FoundFile* entry = flow.folder->rootSubFolder.findByName(QStringLiteral("a.pdf"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->scanState, scanReady);  // still there for the next pass

  startServer();
  flow.folder->settings.ftpport = static_cast<std::uint16_t>(port());
  EXPECT_TRUE(progress->threads()[0]->processDownloads(*flow.folder));
  EXPECT_EQ(activeFiles(flow.sample.model).size(), 1u);
}

// A failure that repeats is one line of the user log for the folder, however
// many download threads of its group meet it and however often.
TEST_F(DownloadWorkerTest, AFailingFolderIsLoggedOnceForAllItsThreads) {
  startServer();
  const int livePort = port();
  server_.reset();
  FtpFlow flow(livePort);
  auto progress = group(*flow.folder, 3);
  const auto failureLines = [] {
    return QString::fromUtf8(testsupport::readFile(Logs::instance().userLogPath()))
        .count(QStringLiteral("Could not connect to FTP server"));
  };
  const qsizetype before = failureLines();
  for (int pass = 0; pass < 3; ++pass) {
    progress->remoteFolderCheck();
    for (const auto& thread : progress->threads()) EXPECT_FALSE(thread->processDownloads(*flow.folder));
  }
  EXPECT_EQ(failureLines() - before, 1);
}

TEST_F(DownloadWorkerTest, RemoteNamesThatAreNoPlainFileNamesAreNeverTaken) {
  startServer();
  FtpFlow flow(port());
  put(QStringLiteral("ok.pdf"), "fine");
  for (const char* name : {"back\\slash.pdf", "tab\there.pdf", "bell\a.pdf"}) put(QString::fromUtf8(name), "hostile");
  group(*flow.folder)->remoteFolderCheck();
  const auto files = activeFiles(flow.sample.model);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->first, QStringLiteral("ok.pdf"));
  EXPECT_EQ(QDir(serverFile(QStringLiteral("in"))).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(QDir(tempBase()).entryList(QDir::Files).size(), 1);
}

TEST(DownloadGroups, FoldersOfOneServerShareAGroupUnlessEachAsksForItsOwn) {
  SampleFlow sample;
  FlowGroup& flow = sample.flow(QStringLiteral("flow"));
  filenameTemplateType& pdf = sample.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  auto ftpFolder = [&](const QString& host, const QString& path) {
    FolderNode& folder = sample.folder(host + path);
    addFlowNode(flow, folder);
    folder.settings.remote = folder.settings.ftpServer = true;
    folder.settings.ftphostname = host;
    folder.settings.ftpfolder = path;
    sample.templateNode(folder, pdf);
    return &folder;
  };
  FolderNode* a = ftpFolder(QStringLiteral("one"), QStringLiteral("/a"));
  FolderNode* b = ftpFolder(QStringLiteral("one"), QStringLiteral("/b"));
  FolderNode* c = ftpFolder(QStringLiteral("two"), QStringLiteral("/c"));
  FolderNode& local = sample.folder(QStringLiteral("/local/"));
  addFlowNode(flow, local);
  sample.templateNode(local, pdf);
  const std::vector<FolderNode*> all{a, b, c, &local};

  EXPECT_EQ(downloadGroups(all, 1), (std::vector<std::vector<FolderNode*>>{{a, b}, {c}}));
  EXPECT_EQ(downloadGroups(all, 0), (std::vector<std::vector<FolderNode*>>{{a}, {b}, {c}}));
  flow.stopped = true;
  EXPECT_TRUE(downloadGroups(all, 1).empty());
}

TEST(DownloadGroups, TheGroupsStartTheirPassesStaggered) {
  auto environment = std::make_shared<DownloadEnvironment>();
  auto settings = std::make_shared<DownloadSettings>();
  settings->remotePollInterval = 10'000;
  environment->settings.store(std::move(settings));
  std::vector<std::uint32_t> waits;
  for (int group = 0; group < 3; ++group) waits.push_back(downloadProgress(group, 3, {}, environment).firstWait());
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{10'000, 13'333, 16'666}));
}
