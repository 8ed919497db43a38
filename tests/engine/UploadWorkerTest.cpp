// The upload workers against a real FTP server on 127.0.0.1: byte-exact
// uploads, resume from the rollback point, the overwrite modes, the busy
// rule, the states a file ends in, and logs without passwords.
#include "engine/upload/UploadJournal.h"
#include "engine/upload/UploadProgress.h"
#include "engine/upload/UploadSetup.h"

#include "app/Logs.h"
#include "engine/WorkerRegistry.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/SampleFlow.h"
#include "platform/Clock.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utime.h>

namespace {

using testsupport::randomBytes;

// In upper case, the form in which File::hash is compared below; the server's answer is brought to
// upper case before it is compared too.
QString md5Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// A move/copy action with the overwrite settings the upload reads.
class UploadAction : public TestAction {
 public:
  using TestAction::TestAction;
  // Read from the fields at every call, so a test may still change the rule after the action was
  // added to its template.
  OverwriteMode overwriteMode() const override { return overwriteModeFromSetting(overwrite); }
  QString overwriteVersion() const override { return version; }
  // Setting 1 replaces an existing remote file, so tests that don't care about the rule aren't
  // stopped by a leftover.
  int overwrite = 1;
  // Used by the rules that number files: with "a.pdf" it gives "a-001.pdf".
  QString version = QStringLiteral("-$version");
};

// Sets up the model, settings and outcome callbacks that the upload workers need and runs their
// passes directly through processQueue(). The callbacks do in a small way what the engine does
// with a finished or failed file, and note its name so that tests can check which way it went. A
// test starts the server, queues files and then asks worker() for the kind it wants: 0 for the
// service's server, 1 for an FTP folder, 2 for a copy to a folder.
class UploadWorkerTest : public testing::Test {
 protected:
  UploadWorkerTest() {
    QDir().mkpath(serverRoot());
    QDir().mkpath(folder_.file(QStringLiteral("temp")));
    FlowGroup& flow = sample_.flow(QStringLiteral("flow"));
    source_ = &sample_.folder(folder_.file(QStringLiteral("in")));
    source_->flowLink = &flow;
    ftpFolder_ = &sample_.folder(QStringLiteral("ftp://127.0.0.1/"));
    ftpFolder_->settings.ftpServer = true;
    ftpFolder_->settings.ftphostname = QStringLiteral("127.0.0.1");
    ftpFolder_->settings.ftpusername = QStringLiteral("vandrel");
    ftpFolder_->settings.ftppassword = QStringLiteral("secret");
    ftpFolder_->settings.passiveftp = true;
    ftpFolder_->settings.ftpfolder = QString();
    // The busy-server test counts on these 2,000 ms. Within one pass they don't hold up a burst of
    // files, as a worker doesn't wait for itself.
    ftpFolder_->settings.ftpbusy = 2000;
    templateNode_ = &sample_.templateNode(*source_, sample_.definition(QStringLiteral("pdf"), QStringLiteral("*.PDF")));
    move_ = addAction(false);
    copy_ = addAction(true);

    environment_ = std::make_shared<UploadEnvironment>();
    // The flags of the model the actions belong to, as an engine's workers share them.
    environment_->runState = sample_.model.sharedRunState();
    // Its wake table too: what queues a file of the model wakes these workers.
    environment_->fileQueueWakes =
        std::shared_ptr<FileQueueWakes>(std::shared_ptr<void>(), &sample_.model.fileQueueWakes());
    // The workers share this flag; the stop test and the destructor clear it.
    environment_->runState->processingRunning = true;
    auto settings = std::make_shared<UploadSettings>();
    settings->ftp.timeouts = {5, 10, 10};
    // Needed by protocolLog(): several tests look for REST or STOR commands in the file this
    // writes.
    settings->ftp.logFtp = true;
    settings->ftp.programFolder = folder_.path();
    settings->uploadThreads = 1;
    // The folder is still empty here. The settings share the pointer, so what startServer() later
    // copies into the folder reaches the workers without storing new settings.
    settings->serviceFolder = serviceFolder_;
    environment_->settings.store(std::move(settings));
    UploadOutcomes& outcomes = environment_->outcomes;
    // The list gives up its entry without deleting it, since files_ owns the object. The caller's
    // pointer is set to null, as the file may no longer be used once it has left the list.
    outcomes.removeActiveFile = [this](File*& file) {
      auto lock = environment_->activeFiles->lock();
      removed_.push_back(file->name);
      environment_->activeFiles->take(*file).release();
      file = nullptr;
    };
    // The file just stays in the waiting state: nothing in this fixture brings it back, so a test
    // that wants a second attempt has to queue it again itself.
    outcomes.switchToRetry = [this](File& file) {
      auto lock = environment_->activeFiles->lock();
      retried_.push_back(file.name);
      file.setState(fileRetryWait);
    };
    outcomes.logFinishedFile = [this](File& file, ActionNodeBase&) { finished_.push_back(file.name); };
    // The way of a copying action: the file stays in the list and goes on to the next action of
    // its template.
    outcomes.advanceToNextAction = [this](File& file) {
      auto lock = environment_->activeFiles->lock();
      file.setActionIndex(file.actionIndex() + 1);
      file.setState(fileReady);
    };
    // The result is indexed by upload kind, which worker() relies on.
    workers_ = setupUploadWorkers(registry_, environment_);
  }

  // The active list and files_ both hold a unique pointer to the same File. The list must be
  // emptied by release() before the members are destroyed, or each file left in it would be
  // deleted twice.
  ~UploadWorkerTest() override {
    environment_->runState->processingRunning = false;
    auto lock = environment_->activeFiles->lock();
    for (auto& file : environment_->activeFiles->takeAll()) file.release();  // owned by files_
  }

  // The template node takes ownership; the returned pointer stays valid as long as the model in
  // sample_. Adding an action can shift the positions of others, so look an index up with
  // indexOf() when it is needed.
  UploadAction* addAction(bool copies) {
    auto action = std::make_unique<UploadAction>(actionMoveCopyFolder, copies, ftpFolder_);
    return static_cast<UploadAction*>(&addFlowNode(*templateNode_, std::move(action)));
  }

  // The position of an action in its template (copying actions come first).
  int indexOf(const ActionNodeBase* action) const {
    const auto actions = templateNode_->actions();
    return static_cast<int>(std::find(actions.begin(), actions.end(), action) - actions.begin());
  }

  QString serverRoot() const { return folder_.file(QStringLiteral("server")); }
  QString serverFile(const QString& name) const { return serverRoot() + QLatin1Char('/') + name; }

  // May be called again to change the server's behaviour. The old process ends first, and the port
  // of the new one is written to the folder settings, so workers and uploadJournalId() must read
  // them after this call.
  void startServer(QStringList extra = {}) {
    server_.reset();
    server_ = std::make_unique<testsupport::PeerProcess>(QStringLiteral("ftp_peer.py"),
                                                         QStringList{QStringLiteral("--root"), serverRoot()} + extra);
    ftpFolder_->settings.ftpport = static_cast<std::uint16_t>(server_->port());
    // The service's server is the same process with the same login, so kind 0 uploads land in the
    // same root as kind 1.
    serviceFolder_->settings = ftpFolder_->settings;
  }

  // A queued file of `kind` for the action at `actionIndex`.
  File& queue(const QString& name, const QByteArray& content, int kind = uploadToFtpFolder, int actionIndex = -1) {
    // Any negative index picks the moving action, after whose success the file leaves the list.
    if (actionIndex < 0) actionIndex = indexOf(move_);
    auto file = std::make_unique<File>();
    file->name = name;
    file->folder = source_->name + QLatin1Char('/');
    file->tempName = folder_.file(QStringLiteral("temp/") + name);
    testsupport::writeFile(file->tempName, content);
    file->size = static_cast<std::uint64_t>(content.size());
    // Chosen to lie between 1,600,000,000 and 1,800,000,000, the two remote times of the overwrite
    // test, so that the remote file can be made older or newer than this one.
    file->modified = 1'700'000'000;
    file->setFileTemplate(templateNode_);
    file->setActionIndex(actionIndex);
    file->uploadKind = kind;
    // No upload name, as a move action leaves a file it sends under its own name.
    File& added = *file;
    files_.push_back(std::move(file));
    auto lock = environment_->activeFiles->lock();
    // A second unique pointer to an object that files_ already owns. It is valid only because
    // whatever takes the file off the list in this fixture releases it; deleting there would free
    // it twice.
    environment_->activeFiles->append(std::unique_ptr<File>(&added));
    added.setState(fileUploadQueue);
    return added;
  }

  // Each worker's initTransfers() is run once, on first use, so a test may call worker() before
  // every pass. Kinds run from 0 to 2, the size of initialised_.
  uploadProgress& worker(int kind) {
    uploadProgress& w = *workers_[static_cast<std::size_t>(kind)];
    if (!initialised_[kind]) {
      EXPECT_TRUE(w.initTransfers());
      initialised_[kind] = true;
    }
    return w;
  }

  // Takes the list's lock because a worker on another thread may be changing the state.
  int stateOf(const File& file) {
    auto lock = environment_->activeFiles->lock();
    return file.state();
  }

  QString protocolLog(int kind) const {
    return QString::fromUtf8(testsupport::readFile(ftpLogPath(folder_.path(), QStringLiteral(" upload "), kind)));
  }

  // First member and so the last to be destroyed: the server, the workers and the model are gone
  // before their folder is removed.
  testsupport::ProgramFolder folder_;
  // Must stay declared before environment_, which points into this model's wake table without
  // owning it.
  SampleFlow sample_;
  FolderNode* source_ = nullptr;
  FolderNode* ftpFolder_ = nullptr;
  std::shared_ptr<FolderNode> serviceFolder_ = std::make_shared<FolderNode>();
  templateType* templateNode_ = nullptr;
  UploadAction* move_ = nullptr;
  UploadAction* copy_ = nullptr;
  std::unique_ptr<testsupport::PeerProcess> server_;
  std::shared_ptr<UploadEnvironment> environment_;
  WorkerRegistry registry_;
  std::vector<std::shared_ptr<uploadProgress>> workers_;
  bool initialised_[3] = {false, false, false};
  // Keeps the File objects alive after a worker has taken them off the active list, so tests can
  // still read hash, failure and state through the reference queue() returned.
  std::vector<std::unique_ptr<File>> files_;
  std::vector<QString> removed_, retried_, finished_;
};

// The sizes are 0, 1,000 and 3,145,728 bytes: an empty file must arrive as well, and the largest
// needs many blocks. A single processQueue() call sends the whole queue and returns noWait when
// nothing is left to wait for.
TEST_F(UploadWorkerTest, SmallAndLargerFilesLandByteExact) {
  startServer();
  const std::vector<QByteArray> contents{QByteArray(), randomBytes(1000, 1), randomBytes(3 << 20, 2)};
  for (std::size_t i = 0; i < contents.size(); ++i) queue(QStringLiteral("f%1.pdf").arg(i), contents[i]);
  EXPECT_EQ(worker(1).processQueue(), uploadProgress::noWait);

  ftp::FtpClient check;
  // A connection of the test's own, made with the same settings, asks the server for the MD5, so
  // the content is checked both on disk and through FTP.
  prepareConnection(check, *ftpFolder_, environment_->settings.load()->ftp);
  ASSERT_EQ(check.connect(), ftp::FtpResult::Ok);
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const QString name = QStringLiteral("f%1.pdf").arg(i);
    EXPECT_EQ(testsupport::readFile(serverFile(name)), contents[i]) << name.toStdString();
    ASSERT_EQ(check.getMd5(name), ftp::FtpResult::Ok);
    EXPECT_EQ(check.checksum().toUpper(), md5Hex(contents[i]));
    // Kind 1 gives the remote file the file's time.
    EXPECT_EQ(QFileInfo(serverFile(name)).lastModified().toSecsSinceEpoch(), 1'700'000'000);
    // A moving action: the temporary copy is gone.
    EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("temp/") + name)));
  }
  // The stream hashed each file on the way; a moving action removes it after the finished-log line.
  EXPECT_EQ(removed_, (std::vector<QString>{"f0.pdf", "f1.pdf", "f2.pdf"}));
  // Equal lists mean each removed file was also logged as finished, in the same order.
  EXPECT_EQ(finished_, removed_);
  EXPECT_EQ(files_[2]->hash, md5Hex(contents[2]));
  // Back to 0 after success; a value left here would mark the file as one with a part to resume.
  EXPECT_EQ(files_[2]->bytesDone.load(), 0u);
}

// Partial remote file sizes against the rollback of 30,000 bytes.
class UploadResumeTest : public UploadWorkerTest, public testing::WithParamInterface<int> {};

// The first server cuts the transfer, the second lets it finish. The two cut points lie on either
// side of the 30,000-byte rollback: 20,000 leaves too little to resume from, 1,048,576 leaves
// enough.
TEST_P(UploadResumeTest, InterruptedUploadResumesFromTheRollbackPoint) {
  const int dropAfter = GetParam();
  const QByteArray content = randomBytes(2 << 20, 3);
  startServer({QStringLiteral("--drop-after"), QString::number(dropAfter)});
  File& file = queue(QStringLiteral("big.pdf"), content);
  worker(1).processQueue();
  EXPECT_EQ(retried_, std::vector<QString>{"big.pdf"});
  EXPECT_EQ(stateOf(file), fileRetryWait);
  EXPECT_NE(file.bytesDone.load(), 0u) << "kept for the resume";
  // Measured on disk, not taken from the parameter: the server may have stored a different number
  // of bytes than the cut point, and the expected REST offset depends on the real size.
  const std::uint64_t partial = static_cast<std::uint64_t>(QFileInfo(serverFile(QStringLiteral("big.pdf"))).size());
  ASSERT_GT(partial, 0u);
  ASSERT_LT(partial, static_cast<std::uint64_t>(content.size()));

  // A server without the cut, on the same root, so the partial file is still there.
  startServer();
  {
    auto lock = environment_->activeFiles->lock();
    // Stands for the end of the retry wait, which nothing in the fixture watches.
    file.setState(fileUploadQueue);
  }
  worker(1).processQueue();
  EXPECT_EQ(removed_, std::vector<QString>{"big.pdf"});
  EXPECT_EQ(testsupport::readFile(serverFile(QStringLiteral("big.pdf"))), content);
  const QString log = protocolLog(1);
  // The resume goes back 30,000 bytes from the remote size: with 1,048,576 bytes on the server the
  // command is REST 1018576.
  if (partial >= 30'000) {
    EXPECT_TRUE(log.contains(QStringLiteral("> REST %1").arg(partial - 30'000))) << log.toStdString();
  } else {
    EXPECT_FALSE(log.contains(QStringLiteral("> REST"))) << "a partial file below the rollback restarts at 0";
  }
  // The hash covers the whole file although only the tail went the second time.
  EXPECT_EQ(file.hash, md5Hex(content));
}

INSTANTIATE_TEST_SUITE_P(PartialSizes, UploadResumeTest, testing::Values(20'000, 1 << 20), testing::PrintToStringParamName());

// The parameter is the size of the customer's file; ours has 2,097,152 bytes.
class UploadResumeAfterAReplaceTest : public UploadWorkerTest, public testing::WithParamInterface<qsizetype> {};

// Between a cut attempt and the next one a customer put a file of the name
// on the server (longer or shorter than ours): it is not resumed onto nor
// replaced, the overwrite rule decides.
TEST_P(UploadResumeAfterAReplaceTest, ACustomersFileIsNotTakenForTheCutPart) {
  const QByteArray content = randomBytes(2 << 20, 3);
  const QByteArray customers = randomBytes(GetParam(), 11);
  // Rule 0 refuses an existing file, so "Error 43" at the end proves that the rule was asked. With
  // the default of 1 the customer's file would be replaced.
  move_->overwrite = 0;
  // The same server (its port is part of the journal's record), cutting the first transfer only.
  startServer({QStringLiteral("--drop-after"), QString::number(1 << 20), QStringLiteral("--drop-count"), QStringLiteral("1")});
  File& file = queue(QStringLiteral("big.pdf"), content);
  file.hash = md5Hex(content);  // as the upload reads it before the first byte
  worker(1).processQueue();
  // The file must still have a part to resume, or the second pass would prove nothing about
  // resuming onto the wrong file.
  ASSERT_NE(file.bytesDone.load(), 0u);
  // Takes the place of the partial file our first attempt left under this name.
  testsupport::writeFile(serverFile(QStringLiteral("big.pdf")), customers);
  {
    auto lock = environment_->activeFiles->lock();
    file.setState(fileUploadQueue);
  }
  worker(1).processQueue();
  EXPECT_TRUE(file.failure().message.startsWith(QStringLiteral("Error 43:"))) << file.failure().message.toStdString();
  EXPECT_EQ(testsupport::readFile(serverFile(QStringLiteral("big.pdf"))), customers);
}

// 3,145,728 bytes are more than our file has and 524,288 are fewer, so a check of the size in one
// direction isn't enough to pass.
INSTANTIATE_TEST_SUITE_P(CustomerSizes, UploadResumeAfterAReplaceTest, testing::Values(3 << 20, 1 << 19),
                         testing::PrintToStringParamName());

// One row of the overwrite rules. With a refusal set, the test ends after checking that the old
// file is untouched, and the two places are not read.
struct OverwriteCase {
  int mode;
  bool remoteNewer;
  const char* refusal;          // the message start of a refused upload (fail-now flag: state 0)
  const char* newAt;            // where the new content lands
  const char* oldAt;            // where the old content ends up (empty: gone)
};

class UploadOverwriteTest : public UploadWorkerTest, public testing::WithParamInterface<OverwriteCase> {};

// Puts an old a.pdf on the server, uploads a new one under the given rule and looks for both
// contents afterwards. The two contents differ, so each place shows which file it holds.
TEST_P(UploadOverwriteTest, ExistingRemoteFile) {
  const OverwriteCase c = GetParam();
  const QByteArray old("old content");
  const QByteArray fresh = randomBytes(5000, 4);
  testsupport::writeFile(serverFile(QStringLiteral("a.pdf")), old);
  // The queued file has the time 1,700,000,000, so these two values make the remote file newer or
  // older.
  const time_t remoteTime = c.remoteNewer ? 1'800'000'000 : 1'600'000'000;
  const utimbuf times{remoteTime, remoteTime};
  ASSERT_EQ(::utime(QFile::encodeName(serverFile(QStringLiteral("a.pdf"))).constData(), &times), 0);
  move_->overwrite = c.mode;
  startServer();
  File& file = queue(QStringLiteral("a.pdf"), fresh);
  worker(1).processQueue();

  if (c.refusal != nullptr) {
    // Detached from its template, so the action worker fails it rather than
    // running the refused upload again and again.
    EXPECT_EQ(stateOf(file), fileReady);
    EXPECT_EQ(file.fileTemplate(), nullptr);
    EXPECT_TRUE(file.failure().message.startsWith(QString::fromLatin1(c.refusal))) << file.failure().message.toStdString();
    EXPECT_EQ(testsupport::readFile(serverFile(QStringLiteral("a.pdf"))), old);
    // A refusal is final: trying again would meet the same file, so the retry path must not be
    // taken.
    EXPECT_TRUE(retried_.empty());
    return;
  }
  EXPECT_EQ(removed_, std::vector<QString>{"a.pdf"});
  EXPECT_EQ(testsupport::readFile(serverFile(QString::fromLatin1(c.newAt))), fresh);
  if (*c.oldAt == '\0') return;
  QString oldPath = serverFile(QString::fromLatin1(c.oldAt));
  // Rule 3 puts the time of the upload into the backup's name, which the test can't know
  // beforehand. The "backup" in the table is just a mark; the real name is looked up in the folder
  // and checked against the pattern, for example a.260307_090504.pdf.
  if (c.mode == 3) {
    const QStringList backups = QDir(serverFile(QStringLiteral(".VandrelBackup"))).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^a\\.\\d{6}_\\d{6}\\.pdf$")).match(backups[0]).hasMatch());
    oldPath = serverFile(QStringLiteral(".VandrelBackup/") + backups[0]);
  }
  EXPECT_EQ(testsupport::readFile(oldPath), old);
}

// Rule 2 appears twice because it depends on the times: it refuses a newer remote file and
// replaces an older one. Rules 4 and 5 are mirror images: 4 renames the old file to a-001.pdf, 5
// gives that name to the new one. The unknown value 9 replaces the file, as 1 does.
INSTANTIATE_TEST_SUITE_P(
    Modes, UploadOverwriteTest,
    testing::Values(
        OverwriteCase{0, false, "Error 43: Could not write file to FTP because target file exist and overwrite is false", "", ""},
        OverwriteCase{1, true, nullptr, "a.pdf", ""},
        OverwriteCase{2, true, "Error 43: Could not write file to FTP because target file exist and is newer", "", ""},
        OverwriteCase{2, false, nullptr, "a.pdf", ""},
        OverwriteCase{3, false, nullptr, "a.pdf", "backup"},
        OverwriteCase{4, false, nullptr, "a.pdf", "a-001.pdf"},
        OverwriteCase{5, false, nullptr, "a-001.pdf", "a.pdf"},
        OverwriteCase{9, false, nullptr, "a.pdf", ""}),
    [](const testing::TestParamInfo<OverwriteCase>& testInfo) {
      return testsupport::caseName(testInfo.index, QStringLiteral("mode%1%2").arg(testInfo.param.mode).arg(
                                                   testInfo.param.remoteNewer ? QStringLiteral("RemoteNewer") : QString()));
    });

// One state a cut or unconfirmed upload can leave behind; ours has 200,000 bytes in full.
struct OwnFileCase {
  const char* name;
  int mode;
  qsizetype onServer;      // bytes of the file a cut upload left under its name
  const char* otherAtName;  // a different file under the plain name (the own one is then "a-001.pdf")
};

class UploadOwnFileTest : public UploadWorkerTest, public testing::WithParamInterface<OwnFileCase> {};

// The upload journal knows the file under the name on the server as this
// file's own, left by an upload a kill cut off or left unconfirmed: it is
// taken up again whatever the overwrite rule says, and never doubled.
TEST_P(UploadOwnFileTest, AFileLeftByAKilledUploadIsTakenUpAgain) {
  // If a different file holds the plain name, our earlier attempt had gone to the versioned name,
  // so that is where our part lies and what the journal knows.
  const OwnFileCase c = GetParam();
  const QByteArray content = randomBytes(200'000, 8);
  const QString ownName = c.otherAtName != nullptr ? QStringLiteral("a-001.pdf") : QStringLiteral("a.pdf");
  // A true beginning of our content, as a cut transfer leaves it, so that continuing from it can
  // give the right file.
  testsupport::writeFile(serverFile(ownName), content.left(c.onServer));
  if (c.otherAtName != nullptr) testsupport::writeFile(serverFile(QStringLiteral("a.pdf")), c.otherAtName);
  move_->overwrite = c.mode;
  startServer();
  // begin() without end() is the record of an upload that was not confirmed. The id is built from
  // the folder's settings, the remote name, the size and the hash, so this has to come after
  // startServer() has set the port.
  environment_->uploadJournal->begin(
      uploadJournalId(ftpFolder_->settings, ownName, static_cast<std::uint64_t>(content.size()), md5Hex(content)), {});
  File& file = queue(QStringLiteral("a.pdf"), content);
  // The same hash as in the journal's id; with another one the record would not belong to this
  // file.
  file.hash = md5Hex(content);
  worker(1).processQueue();

  EXPECT_EQ(removed_, std::vector<QString>{"a.pdf"}) << file.failure().message.toStdString();
  EXPECT_EQ(testsupport::readFile(serverFile(ownName)), content);
  QStringList expected{QStringLiteral("a.pdf")};
  if (c.otherAtName != nullptr) {
    // In front because the folder is listed by name, and "-" sorts before ".".
    expected.prepend(QStringLiteral("a-001.pdf"));
    EXPECT_EQ(testsupport::readFile(serverFile(QStringLiteral("a.pdf"))), c.otherAtName);
  }
  // The complete list shows that nothing was doubled: under rule 5 a part taken for a foreign file
  // would lead to one more numbered name.
  EXPECT_EQ(QDir(serverRoot()).entryList(QDir::Files, QDir::Name), expected);
  const QString log = protocolLog(1);
  // With all 200,000 bytes there, the upload is confirmed without sending; with fewer, it has to
  // go on from an offset instead of starting over.
  if (c.onServer == content.size()) {
    EXPECT_FALSE(log.contains(QStringLiteral("> STOR"))) << "a whole file is not sent again";
  } else {
    EXPECT_TRUE(log.contains(QStringLiteral("> REST"))) << log.toStdString();
  }
}

// Rules 5 and 0 are the ones that would not continue an existing file: 5 would pick a new name and
// 0 would refuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadOwnFileTest,
    testing::Values(OwnFileCase{"WholeUnderRuleNewVersion", 5, 200'000, nullptr},
                    OwnFileCase{"CutUnderRuleNewVersion", 5, 150'000, nullptr},
                    OwnFileCase{"CutUnderRuleFail", 0, 150'000, nullptr},
                    OwnFileCase{"OwnVersionBesideAnOtherFile", 5, 120'000, "another file"},
                    OwnFileCase{"WholeOwnVersionBesideAnOtherFile", 5, 200'000, "another file"}),
    [](const testing::TestParamInfo<OwnFileCase>& testInfo) { return std::string(testInfo.param.name); });

// Sizes above, below and equal to ours are tried, so that neither "longer than ours" nor "same
// size" can pass as proof that the file is our own.
struct CustomerFileCase {
  const char* name;
  qsizetype customerBytes;  // the customer's file under the name, ours has 120,000
  bool finished;            // the journal's record: the upload went through (else it was cut)
};

class UploadCustomerFileTest : public UploadWorkerTest, public testing::WithParamInterface<CustomerFileCase> {};

// A journal record under the name vouches for no file the customer put
// there since: the overwrite rule decides, and rule 0 leaves it alone.
TEST_P(UploadCustomerFileTest, ACustomersFileUnderTheNameIsLeftToTheOverwriteRule) {
  const CustomerFileCase c = GetParam();
  // Different seeds for the two contents: in the same-size cases only the bytes tell the files
  // apart.
  const QByteArray ours = randomBytes(120'000, 8);
  const QByteArray customers = randomBytes(c.customerBytes, 9);
  testsupport::writeFile(serverFile(QStringLiteral("proof.pdf")), customers);
  move_->overwrite = 0;
  startServer();
  const QString id = uploadJournalId(ftpFolder_->settings, QStringLiteral("proof.pdf"),
                                     static_cast<std::uint64_t>(ours.size()), md5Hex(ours));
  environment_->uploadJournal->begin(id, {});
  // end() records that the upload went through; without it the record stays that of a cut upload.
  if (c.finished) environment_->uploadJournal->end(id);
  File& file = queue(QStringLiteral("proof.pdf"), ours);
  file.hash = md5Hex(ours);
  worker(1).processQueue();

  EXPECT_TRUE(file.failure().message.startsWith(
      QStringLiteral("Error 43: Could not write file to FTP because target file exist and overwrite is false")))
      << file.failure().message.toStdString();
  EXPECT_TRUE(removed_.empty());
  EXPECT_EQ(testsupport::readFile(serverFile(QStringLiteral("proof.pdf"))), customers);
  // No numbered copy may appear beside the customer's file either.
  EXPECT_EQ(QDir(serverRoot()).entryList(QDir::Files), QStringList{QStringLiteral("proof.pdf")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadCustomerFileTest,
    testing::Values(CustomerFileCase{"LongerAfterAFinishedUpload", 150'000, true},
                    CustomerFileCase{"MidAfterAFinishedUpload", 60'000, true},
                    CustomerFileCase{"ShorterAfterAFinishedUpload", 10'000, true},
                    CustomerFileCase{"SameSizeAfterAFinishedUpload", 120'000, true},
                    CustomerFileCase{"LongerAfterACutUpload", 150'000, false},
                    CustomerFileCase{"MidAfterACutUpload", 60'000, false},
                    CustomerFileCase{"SameSizeAfterACutUpload", 120'000, false}),
    [](const testing::TestParamInfo<CustomerFileCase>& testInfo) { return std::string(testInfo.param.name); });

// Runs on a clock moved by hand, so the wait is exact and the test doesn't sleep.
TEST_F(UploadWorkerTest, BusyServerWaitsUntilItsBusyTimeIsOver) {
  platform::ManualClock clock(1'000'000);
  platform::ScopedClock scoped(clock);
  startServer();
  File& file = queue(QStringLiteral("b.pdf"), randomBytes(100, 5));
  int otherWorker = 0;
  // The other worker was active 500 ms ago, and any address but the worker's own makes it another
  // one.
  environment_->serverBusy->recordFor(*ftpFolder_).stamp(&otherWorker, false, clock.tickCount() - 500);
  // 1,500 ms of the 2,000 busy time are left, plus 10.
  EXPECT_EQ(worker(1).processQueue(), 1510u);
  EXPECT_EQ(stateOf(file), fileUploadQueue);
  // 500 + 1,501 = 2,001 ms since the stamp, the first moment at which 2,000 ms of busy time are
  // over.
  clock.advance(1501);
  EXPECT_EQ(worker(1).processQueue(), uploadProgress::noWait);
  EXPECT_EQ(removed_, std::vector<QString>{"b.pdf"});
}

// The low-priority file is queued first, so the order in finished_ can only come from the priority
// of the actions. The third file is of the copy kind and must still be queued after the pass of
// worker 1.
TEST_F(UploadWorkerTest, HigherPriorityGoesFirstAndOtherKindsAreLeft) {
  startServer();
  copy_->priority = 5;
  File& low = queue(QStringLiteral("low.pdf"), randomBytes(10, 6));
  File& high = queue(QStringLiteral("high.pdf"), randomBytes(10, 7), uploadToFtpFolder, indexOf(copy_));
  File& other = queue(QStringLiteral("other.pdf"), randomBytes(10, 8), uploadCopyToFolder);
  worker(1).processQueue();
  EXPECT_EQ(finished_, (std::vector<QString>{"high.pdf", "low.pdf"}));
  EXPECT_EQ(stateOf(high), fileReady) << "a copying action: on to the next action";
  EXPECT_EQ(high.actionIndex(), indexOf(copy_) + 1);
  EXPECT_EQ(removed_, std::vector<QString>{"low.pdf"});
  (void)low;
  EXPECT_EQ(stateOf(other), fileUploadQueue);
}

// In both halves the upload succeeds but the file isn't done: it waits for an answer from outside,
// so it is neither removed nor logged as finished.
TEST_F(UploadWorkerTest, OutcomeStatesAfterSuccess) {
  startServer();
  // Kind 0: a time-stamped name on the service's server, then package ready.
  File& quorvane = queue(QStringLiteral("q.pdf"), randomBytes(100, 9), uploadToQuorvane);
  worker(0).processQueue();
  EXPECT_EQ(stateOf(quorvane), filePackageReady);
  EXPECT_EQ(quorvane.waitType, waitUploadConfirmation);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d_\\d\\d_\\d\\d_\\d+_\\d{4}_\\d{4}_q\\.pdf$"))
                  .match(quorvane.extras().uploadName).hasMatch()) << quorvane.extras().uploadName.toStdString();
  EXPECT_TRUE(QFile::exists(serverFile(quorvane.extras().uploadName)));
  EXPECT_TRUE(environment_->runState->serviceUploadFlag.load());

  // An action that waits for a status code: package ready as well.
  auto waiting = std::make_unique<UploadAction>(actionMoveCopyFolder, false, ftpFolder_, true);
  // The index can be looked up only after the node was added to the template. The last argument
  // above is what makes this action wait for a status.
  const ActionNodeBase* waits = static_cast<ActionNodeBase*>(&addFlowNode(*templateNode_, std::move(waiting)));
  File& held = queue(QStringLiteral("w.pdf"), randomBytes(100, 10), uploadToFtpFolder, indexOf(waits));
  worker(1).processQueue();
  EXPECT_EQ(stateOf(held), filePackageReady);
  EXPECT_TRUE(finished_.empty());
}

// One way for an upload to fail, with a text its message must contain. The server's switches and
// the two flags choose the fault.
struct FailureCase {
  const char* name;
  QStringList serverArguments;
  bool wrongPassword;
  const char* message;
  bool serverDown = false;  // nothing listens at the folder's port
};

class UploadFailureTest : public UploadWorkerTest, public testing::WithParamInterface<FailureCase> {};

// Whatever the fault, the result is the same: the file goes to the retry wait, the folder shows
// the error and the user log has a line about it.
TEST_P(UploadFailureTest, FailedUploadTakesTheRetryPathWithAFolderError) {
  const FailureCase c = GetParam();
  startServer(c.serverArguments);
  if (c.wrongPassword) ftpFolder_->settings.ftppassword = QStringLiteral("wrong-pass");
  // The folder keeps the port of the process that just ended, so the connection is refused instead
  // of running into a timeout.
  if (c.serverDown) server_.reset();
  // 2,097,152 bytes, well beyond the 100,000 at which the disk-full and drop cases strike, so the
  // fault comes in the middle of the transfer.
  File& file = queue(QStringLiteral("x.pdf"), randomBytes(2 << 20, 11));
  worker(1).processQueue();
  EXPECT_EQ(retried_, std::vector<QString>{"x.pdf"});
  EXPECT_EQ(stateOf(file), fileRetryWait);
  EXPECT_TRUE(file.failure().message.contains(QString::fromLatin1(c.message))) << file.failure().message.toStdString();
  if (c.serverDown) {
    // Code 0 means no server reply was read, so the message has to carry the system's reason
    // instead.
    EXPECT_TRUE(file.failure().message.contains(QStringLiteral("FTP last response code 0: connect to 127.0.0.1:")))
        << file.failure().message.toStdString();
    EXPECT_TRUE(file.failure().message.endsWith(QStringLiteral("Connection refused"))) << file.failure().message.toStdString();
  }
  EXPECT_EQ(ftpFolder_->errorType.load(), 4);
  EXPECT_TRUE(ftpFolder_->errorText().startsWith(QStringLiteral("Error uploading ("))) << ftpFolder_->errorText().toStdString();
  const QString userLog = QString::fromUtf8(testsupport::readFile(Logs::instance().userLogPath()));
  EXPECT_TRUE(userLog.contains(QStringLiteral("error in upload ("))) << userLog.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UploadFailureTest,
    testing::Values(FailureCase{"login", {}, true, "Could not connect to FTP"},
                    // The reason, as the download side gives it, not an empty reply text.
                    FailureCase{"serverDown", {}, false, "Could not connect to FTP", true},
                    FailureCase{"diskFull", {QStringLiteral("--disk-full"), QStringLiteral("100000")}, false,
                                "Error 44: Could not transfer file"},
                    FailureCase{"noRestDrop", {QStringLiteral("--refuse-rest"), QStringLiteral("--drop-after"),
                                               QStringLiteral("100000")}, false, "Error 44"}),
    [](const testing::TestParamInfo<FailureCase>& testInfo) { return std::string(testInfo.param.name); });

// 4,194,304 bytes to a slowed server leave time to stop in the middle. A stop must look like an
// interruption that can be resumed, not like a fault of the folder.
TEST_F(UploadWorkerTest, StopDuringTheTransferKeepsTheResumePoint) {
  startServer({QStringLiteral("--slow"), QStringLiteral("200000")});
  File& file = queue(QStringLiteral("slow.pdf"), randomBytes(4 << 20, 12));
  uploadProgress& w = worker(1);
  // processQueue() returns only at the end of its pass, so it needs a thread of its own. The wait
  // below uses EXPECT on purpose: an ASSERT would leave the test with the thread unjoined, and
  // destroying a joinable std::thread ends the program.
  std::thread pass([&] { w.processQueue(); });
  // The md5 read before the first byte goes shows its progress in the same
  // counter: the transfer is under way once the file knows its hash.
  EXPECT_TRUE(testsupport::eventually(
      [&] {
        auto lock = environment_->activeFiles->lock();
        return !file.hash.isEmpty() && file.bytesDone >= 300'000;
      },
      10'000));
  environment_->runState->processingRunning = false;
  w.stop(false);
  // Must come before the checks, because the pass writes retried_ and the upload status on its
  // thread.
  pass.join();
  EXPECT_EQ(retried_, std::vector<QString>{"slow.pdf"});
  EXPECT_TRUE(file.extras().uploadStatus.startsWith(QStringLiteral("Upload interrupted, will try to resume. ")))
      << file.extras().uploadStatus.toStdString();
  EXPECT_GT(file.bytesDone.load(), 0u);
  EXPECT_EQ(ftpFolder_->errorType.load(), 0) << "a stop is no folder error";
}

// No server is started: kind 2 writes to a local folder and doesn't touch FTP.
TEST_F(UploadWorkerTest, CopyKindUsesTheCopyEngine) {
  FolderNode& local = sample_.folder(folder_.file(QStringLiteral("out")));
  QDir().mkpath(local.name);
  // The fixture's action points to the FTP folder, so the destination is changed to the local one
  // before the file is queued.
  move_->links.destination = &local;
  const QByteArray content = randomBytes(50'000, 13);
  queue(QStringLiteral("c.pdf"), content, uploadCopyToFolder);
  worker(2).processQueue();
  EXPECT_EQ(removed_, std::vector<QString>{"c.pdf"});
  EXPECT_EQ(testsupport::readFile(local.name + QStringLiteral("/c.pdf")), content);
}

// One pass logs in with the right password and one with a wrong one, since the error path writes
// other log lines than the normal one.
TEST_F(UploadWorkerTest, NoPasswordReachesALog) {
  startServer();
  queue(QStringLiteral("p.pdf"), randomBytes(100, 14));
  worker(1).processQueue();
  ftpFolder_->settings.ftppassword = QStringLiteral("wrong-pass");
  queue(QStringLiteral("p2.pdf"), randomBytes(100, 15));
  worker(1).processQueue();
  // An empty protocol log would pass the search below without proving anything.
  ASSERT_FALSE(protocolLog(1).isEmpty());
  for (const QString& path : QStringList{Logs::instance().tracePath(), Logs::instance().userLogPath(),
                              ftpLogPath(folder_.path(), QStringLiteral(" upload "), 1)}) {
    const QByteArray text = testsupport::readFile(path);
    EXPECT_FALSE(text.contains("secret")) << path.toStdString();
    EXPECT_FALSE(text.contains("wrong-pass")) << path.toStdString();
  }
}

}  // namespace
