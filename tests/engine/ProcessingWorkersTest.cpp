/*
 * Drives the workers that take files in work through hashing, actions, retries and the fail
 * folder, and checks file states, logs and delivered copies. The fixture builds one flow with one
 * template and a scripted action, then places files straight into the active list, bypassing
 * intake. Most tests call a worker's pass directly on the test thread, so the outcome is settled
 * when the call returns. The last test registers the workers with the scheduler and runs them as
 * threads, which is why file states are read and changed under the active files' lock.
 */
#include "engine/processing/CCalcHashThread.h"
#include "engine/processing/CPerformAction.h"
#include "engine/EngineServices.h"
#include "engine/processing/FileLogs.h"
#include "engine/processing/FilesInWork.h"
#include "model/files/ProcessingSettings.h"
#include "engine/processing/ProcessingSetup.h"
#include "engine/startup/FilesInWorkLoader.h"

#include "EngineTestWorkers.h"
#include "app/CWException.h"
#include "model/flow/ActionEnvironment.h"
#include "model/files/ActiveFiles.h"
#include "model/xml/CSave.h"
#include "model/settings/FilesXml.h"
#include "model/files/FileQueues.h"
#include "model/SampleFlow.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "support/ChildProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace enginetest;

namespace {

// An action whose outcome each test scripts.
class ScriptedAction : public TestAction {
 public:
  // The kind matters to the companion test, where a convert action is treated differently from a
  // move or copy.
  explicit ScriptedAction(int kind = actionMoveCopyFolder) : TestAction(kind, false) {}
  // The call is counted before the step runs, so a step that throws is counted too. Without a step
  // the action succeeds.
  bool doAction(File& file, ActionEnvironment& /*environment*/) override {
    ++calls;
    return step ? step(file) : true;
  }
  QString getListText(const File&) const override { return QStringLiteral("Copy to folder"); }
  // The leading space separates this from the list text: the finished log shows "Copy to folder
  // /target/".
  QString getLogName(const File&) const override { return QStringLiteral(" /target/"); }
  QString postStatus(File&) override { return QStringLiteral("Approved"); }

  std::function<bool(File&)> step;
  // Atomic because in the scheduler test a worker thread increments it while the test thread reads
  // it.
  std::atomic<int> calls{0};
};

// The stamp is 19 characters long, 10 for the date, a space and 8 for the time, and a tab follows
// it.
const QRegularExpression stampPattern(QStringLiteral("^\\d{4} \\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\t"));

// The log's only line without its time stamp; the stamp's form is checked.
QByteArray lineAfterStamp(const QString& path) {
  // The whole file is read, so a second log line would make the caller's comparison fail. Cutting
  // 19 characters leaves the tab in front, which is why the expected lines start with one.
  const QByteArray bytes = testsupport::readFile(path);
  EXPECT_TRUE(stampPattern.match(QString::fromLatin1(bytes)).hasMatch()) << bytes.toStdString();
  return bytes.mid(19);
}

// Uses the system's md5sum as an independent reference. The digest is the first 32 characters of
// its output, put in upper case to match the form stored in File::hash.
QString md5sumOf(const QString& path) {
  return QString::fromLatin1(testsupport::runProgram(QStringLiteral("md5sum"), {path}).output.left(32)).toUpper();
}

// Gives each test a temporary root with its own TEMP, FAIL and hot folders and a flow whose single
// action can be scripted. Tests may add further actions to the template through node.
class ProcessingTest : public ::testing::Test {
 protected:
  std::shared_ptr<EngineServices> services = std::make_shared<EngineServices>();
  void SetUp() override {
    const QString root = logged.folder.path();
    // The trailing separators let the tests form a path by simply appending a file name. FAIL is
    // not created here, so a delivery into it has to make the folder itself.
    temp = platform::withTrailingSeparator(platform::joinPath(root, QStringLiteral("TEMP")));
    fail = platform::withTrailingSeparator(platform::joinPath(root, QStringLiteral("FAIL")));
    hot = platform::withTrailingSeparator(platform::joinPath(root, QStringLiteral("hot")));
    QDir().mkpath(temp);
    QDir().mkpath(hot);
    ProcessingSettings settings;
    // A failing file is given up after three retries that lie 60,000 ms apart, provided the fail
    // time has passed as well.
    settings.minRetries = 3;
    settings.retryTime = 60'000;
    settings.failTime = 1;
    settings.tempFolder = temp;
    settings.flowAnimation = false;
    services->flowModel.setProcessingSettings(settings);
    services->fileLogs.configure(root, 500);

    FlowGroup& flow = sample.flow(QStringLiteral("Flow"));
    FolderNode& folder = sample.folder(hot);
    folder.flowLink = &flow;
    filenameTemplateType& definition = sample.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
    node = &sample.templateNode(folder, definition, fail);
    // The node takes over the action; this pointer is just a view of it. The cast holds because
    // the object was created as a ScriptedAction on the same line.
    action = &static_cast<ScriptedAction&>(addFlowNode(*node, std::make_unique<ScriptedAction>()));
    services->flowModel.runState().processingRunning = true;
    services->flowModel.runState().processingAllowed = true;
  }

  void TearDown() override {
    services->flowModel.runState().processingRunning = false;
    services->flowModel.runState().processingAllowed = false;
    clearActiveFiles(services->flowModel.activeFiles(), nullptr);
  }

  // Puts a file into work as if intake had accepted it: the copy in TEMP is written first, so it
  // exists before a worker can find the entry. The returned reference belongs to the list and must
  // not be used once the file has left it.
  File& addFile(const QString& name, const QByteArray& content, int state = fileReady) {
    testsupport::writeFile(temp + name, content);
    auto file = std::make_unique<File>();
    file->name = name;
    file->folder = hot;
    file->tempName = temp + name;
    file->projectCode = QStringLiteral("P1");
    file->setFileTemplate(node);
    file->failFile = fail + name;
    file->size = std::uint64_t(content.size());
    // Appending and setting the state happen under one lock, so a worker that takes the lock
    // cannot see the file between the two steps.
    ActiveFilesLock lock = services->flowModel.activeFiles().lock();
    File& added = services->flowModel.activeFiles().append(std::move(file));
    added.setState(state);
    return added;
  }

  // Takes the lock itself; code that already holds it reads file.state() directly, as the retry
  // test does.
  int stateOf(const File& file) const {
    ActiveFilesLock lock = services->flowModel.activeFiles().lock();
    return file.state();
  }

  LoggedTest logged;
  SampleFlow sample{services->flowModel};
  templateType* node = nullptr;
  ScriptedAction* action = nullptr;
  QString temp, fail, hot;
};

// The manual clock lets minutes pass without waiting. The first failure at tick 5,000,000 is due
// again at 5,060,000, and after three rounds the clock stands at 5,180,000.
TEST_F(ProcessingTest, AFailingActionIsRetriedThenTheFileGoesToItsFailFolderWithItsFailedLine) {
  platform::ManualClock clock(5'000'000);
  platform::ScopedClock scoped(clock);
  action->step = [](File&) -> bool { throwW("Error 99: the press is offline"); };
  File& file = addFile(QStringLiteral("job.pdf"), "PDF-content");
  file.mayTryOtherAction = false;
  auto worker = std::make_shared<CPerformAction>(services);

  // Retries 1..3 wait in the retry queue for "retrytime" each.
  for (int failure = 1; failure <= 3; ++failure) {
    worker->processReadyFiles();
    ASSERT_EQ(stateOf(file), fileRetryWait) << failure;
    EXPECT_EQ(file.failure().retryCount, std::uint32_t(failure));
    // A file held for its retry carries its failure part and no extras (a
    // file without them reads the one empty part every file reads).
    EXPECT_EQ(&file.extras(), &File().extras()) << failure;
    // The due time counts from the failure, not from the file's arrival.
    EXPECT_EQ(file.activationTick(), clock.tickCount() + 60'000);
    // One millisecond short of the retry time nothing may be activated; the step of 1 below then
    // reaches the limit exactly.
    clock.advance(59'999);
    {
      ActiveFilesLock lock = services->flowModel.activeFiles().lock();
      EXPECT_EQ(services->flowModel.activeFiles().activateDueFiles(clock.tickCount()), 0);
    }
    clock.advance(1);
    // This lock ends with the loop body, so it is released before the worker's next pass.
    ActiveFilesLock lock = services->flowModel.activeFiles().lock();
    EXPECT_EQ(services->flowModel.activeFiles().activateDueFiles(clock.tickCount()), 1);
    EXPECT_EQ(file.state(), fileReady);
  }
  // The fourth failure finds three retries and three minutes since the
  // first: the file fails for good and leaves through its fail folder.
  worker->processReadyFiles();
  // The first attempt plus three retries.
  EXPECT_EQ(action->calls.load(), 4);
  EXPECT_EQ(stateOf(file), filePackageReady);
  // One call carries the file all the way: the fourth failure takes its template away, and the
  // same call then delivers it to the fail folder.
  EXPECT_EQ(file.fileTemplate(), nullptr);
  EXPECT_TRUE(file.movedToFail);
  EXPECT_EQ(testsupport::readFile(fail + QStringLiteral("job.pdf")), QByteArray("PDF-content"));
  EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("job.pdf")));
  // The columns are project code, name, source folder, path in the fail folder and reason,
  // followed by an empty last column and CRLF.
  const QByteArray expected = "\tP1\tjob.pdf\t" + hot.toUtf8() + "\t" + fail.toUtf8() +
                              "job.pdf\tError 99: the press is offline\t\r\n";
  EXPECT_EQ(lineAfterStamp(services->fileLogs.path(FileLogs::failed)), expected);
  EXPECT_EQ(countContaining(userLogLines(), QStringLiteral("File %1job.pdf moved to Failfolder, fail file: %2job.pdf "
                                                           "because:Error 99: the press is offline")
                                                .arg(hot, fail)),
            1);
  // Each wait says when its retry is due (and why, once the failure text is kept).
  const QStringList log = userLogLines();
  for (int retry = 1; retry <= 3; ++retry) {
    const QString due = QStringLiteral("; retry %1 is due at ").arg(retry);
    // Exactly one line per retry number: a file that is merely still waiting must not be logged
    // again.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const QString& line) {
                              return line.contains(hot + QStringLiteral("job.pdf waits for its retry")) && line.contains(due);
                            }),
              1)
        << retry;
  }
  EXPECT_EQ(countContaining(log, QStringLiteral("job.pdf waits for its retry: Error 99: the press is offline; retry 3")), 1);
}

TEST_F(ProcessingTest, AFinishedFileWritesItsFinishedLineAndLeaves) {
  addFile(QStringLiteral("done.pdf"), "x");
  auto worker = std::make_shared<CPerformAction>(services);
  worker->processReadyFiles();
  EXPECT_EQ(action->calls.load(), 1);
  // The columns are project code, name, source folder, the action's list text joined with its log
  // name, and the status from postStatus.
  EXPECT_EQ(lineAfterStamp(services->fileLogs.path(FileLogs::finished)),
            "\tP1\tdone.pdf\t" + hot.toUtf8() + "\tCopy to folder /target/\tApproved\r\n");
  EXPECT_EQ(action->stats.totalFiles, 1u);
  ActiveFilesLock lock = services->flowModel.activeFiles().lock();
  EXPECT_TRUE(services->flowModel.activeFiles().empty());
}

// Intake's mark that the copy in work has no companion lasts through moves
// and copies into folders; any other action may leave one beside the copy,
// so the deliveries with it look again.
TEST_F(ProcessingTest, AnActionButAMoveOrCopyMakesTheDeliveriesWithItLookForACompanion) {
  // Holds one entry per action run, in the order of the actions, showing what the mark was while
  // that action had the file.
  std::vector<bool> marks;
  const auto record = [&marks](File& file) {
    marks.push_back(file.noCompanionInWork);
    return true;
  };
  const auto run = [&](const QString& name) {
    marks.clear();
    File& file = addFile(name, "x");
    // Set by hand, since these files do not pass through intake.
    file.noCompanionInWork = true;
    std::make_shared<CPerformAction>(services)->processReadyFiles();
    return marks;
  };
  // A second action of the same kind, so the result shows whether the mark outlasts the first one.
  auto& copy = static_cast<ScriptedAction&>(addFlowNode(*node, std::make_unique<ScriptedAction>()));
  action->step = copy.step = record;
  EXPECT_EQ(run(QStringLiteral("moved.pdf")), (std::vector<bool>{true, true}));
  auto& convert = static_cast<ScriptedAction&>(addFlowNode(*node, std::make_unique<ScriptedAction>(actionConvert)));
  convert.step = record;
  // The convert action runs last, yet the two copies before it already see false. The mark is
  // therefore dropped for the whole template before its first action, not at the moment the
  // convert action runs.
  EXPECT_EQ(run(QStringLiteral("converted.pdf")), (std::vector<bool>{false, false, false}));
}

TEST_F(ProcessingTest, AFileWithoutTemplateGoesToTheFailFolderUnderAFreeName) {
  QDir().mkpath(fail);
  // Occupies the path that addFile sets as failFile, so the pass has to choose another name and
  // leave the older file as it is.
  testsupport::writeFile(fail + QStringLiteral("lost.pdf"), "older failure");
  File& file = addFile(QStringLiteral("lost.pdf"), "new");
  file.setFileTemplate(nullptr);
  // Double quotes and a tab would disturb the tab-separated log line; the expected line has single
  // quotes and a space in their place.
  file.editFailure().message = QStringLiteral("No \"template\"\tmatches");
  auto worker = std::make_shared<CPerformAction>(services);
  worker->processReadyFiles();
  EXPECT_EQ(action->calls.load(), 0);
  EXPECT_EQ(stateOf(file), filePackageReady);
  EXPECT_EQ(testsupport::readFile(fail + QStringLiteral("lost.pdf")), QByteArray("older failure"));
  EXPECT_NE(file.failFile, fail + QStringLiteral("lost.pdf"));
  EXPECT_EQ(testsupport::readFile(file.failFile), QByteArray("new"));
  EXPECT_EQ(lineAfterStamp(services->fileLogs.path(FileLogs::failed)),
            "\tP1\tlost.pdf\t" + hot.toUtf8() + "\t" + file.failFile.path().toUtf8() + "\tNo 'template' matches\t\r\n");

  // Reported again (a restart) without a second copy.
  const QString failFile = file.failFile;
  {
    ActiveFilesLock lock = services->flowModel.activeFiles().lock();
    // Setting the state back to ready makes the next pass pick up a file that has already been
    // delivered to its fail folder.
    file.setState(fileReady);
  }
  worker->processReadyFiles();
  EXPECT_EQ(file.failFile, failFile);
  // The older failure and the one new copy; a repeated delivery would make it three.
  EXPECT_EQ(QDir(fail).entryList(QDir::Files).size(), 2);
}

// Runs the same refusal with different flags and checks the state and whether the template is
// kept. The timed wait is decided first, then failing now, where mayTryOtherAction settles whether
// the template is dropped; with neither flag the file waits for a retry.
TEST_F(ProcessingTest, TheExceptionFlagsDecideWhereTheFileGoes) {
  struct Case {
    const char* title;
    bool failNow, timedWait, mayTryOther;
    int state;
    bool keepsTemplate;
  };
  const Case cases[] = {
      {"a timed wait wins over failing now", true, true, true, fileWaiting, false},
      {"fail now without trying others: ready with its template", true, false, false, fileReady, true},
      {"fail now with trying others: ready without template", true, false, true, fileReady, false},
      {"neither: the retry rule", false, false, false, fileRetryWait, true},
  };
  for (const Case& c : cases) {
    action->step = [&](File&) -> bool {
      CWException e(QStringLiteral("refused"));
      e.setFailNow(c.failNow).setTimedWait(c.timedWait);
      throw e;
    };
    // Starts in fileProcessing because processAction is called directly, without the pass over the
    // ready files.
    File& file = addFile(QStringLiteral("flags.pdf"), "x", fileProcessing);
    file.mayTryOtherAction = c.mayTryOther;
    auto worker = std::make_shared<CPerformAction>(services);
    EXPECT_FALSE(worker->processAction(file)) << c.title;
    EXPECT_EQ(stateOf(file), c.state) << c.title;
    EXPECT_EQ(file.fileTemplate() != nullptr, c.keepsTemplate) << c.title;
    if (c.timedWait) {
      EXPECT_EQ(file.waitType, waitTimed);
    }
    // Every case uses the same name and TEMP path, so the file is removed before the next one is
    // added.
    clearActiveFiles(services->flowModel.activeFiles(), nullptr);
  }
}

TEST_F(ProcessingTest, HashingGivesMd5sumsResultAndStartsOverAfterAnInterruption) {
  QByteArray content;
  // Unsigned arithmetic is needed: the largest product, 299,999 * 7919 = 2,375,692,081, is beyond
  // a signed 32-bit int. The size makes the content longer than the two blocks read before the
  // interruption below.
  for (unsigned i = 0; i < 300'000; ++i) content.append(char((i * 7919u) >> 3));
  File& file = addFile(QStringLiteral("hash.pdf"), content, fileCalculatingHash);
  file.hashFinishedType = fileReady;
  const QString expected = md5sumOf(file.tempName);
  ASSERT_EQ(expected.size(), 32);

  // Processing stops after two blocks: no digest, the file stays in state 2.
  int blocks = 0;
  // The callback answers true for blocks 0 and 1 and false for the third question, so hashing
  // stops in the middle of the file.
  EXPECT_FALSE(CCalcHashThread::hashFile(file, [&] { return blocks++ < 2; }).has_value());
  // Progress goes back to zero, since the next attempt reads the file from its beginning.
  EXPECT_EQ(file.bytesDone.load(), 0u);
  EXPECT_EQ(stateOf(file), fileCalculatingHash);

  int wakes = 0;
  services->flowModel.fileQueueWakes().set(FileQueue::performAction, [&] { ++wakes; });
  auto worker = std::make_shared<CCalcHashThread>(services);
  worker->hashWaitingFiles();
  // The callback refers to the local counter and is removed before that goes out of scope.
  services->flowModel.fileQueueWakes().set(FileQueue::performAction, {});
  EXPECT_EQ(file.hash, expected);
  EXPECT_EQ(stateOf(file), fileReady);
  EXPECT_EQ(wakes, 1);
}

TEST_F(ProcessingTest, HashedFilesWakeTheUploadKindTheyWaitFor) {
  File& file = addFile(QStringLiteral("up.pdf"), "abc", fileCalculatingHash);
  // The file goes on to the upload queue after hashing, and uploadKind picks which of the three
  // queues is woken.
  file.hashFinishedType = fileUploadQueue;
  file.uploadKind = 2;
  int kinds[3] = {0, 0, 0};
  FileQueueWakes& wakes = services->flowModel.fileQueueWakes();
  // kind is captured by value because the loop variable changes; the counters are captured by
  // reference, so the callbacks are removed again after the pass.
  for (int kind = 0; kind < 3; ++kind) wakes.set(uploadQueue(kind), [&, kind] { ++kinds[kind]; });
  std::make_shared<CCalcHashThread>(services)->hashWaitingFiles();
  for (int kind = 0; kind < 3; ++kind) wakes.set(uploadQueue(kind), {});
  EXPECT_EQ(file.hash, QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_EQ(stateOf(file), fileUploadQueue);
  // Waking the other kinds would be needless, so their counters must stay at zero.
  EXPECT_EQ(kinds[0] + kinds[1], 0);
  EXPECT_EQ(kinds[2], 1);
}

TEST_F(ProcessingTest, AnUnreadableCopyFailsWithError63AndGoesToTheRetryPath) {
  File& file = addFile(QStringLiteral("gone.pdf"), "x", fileCalculatingHash);
  // The entry stays in the list while its copy in TEMP is gone, which makes reading fail once
  // hashing begins.
  QFile::remove(file.tempName);
  std::make_shared<CCalcHashThread>(services)->hashWaitingFiles();
  EXPECT_EQ(file.failure().message, QStringLiteral("Error 63: Could not read file"));
  // A read error is not final: the file waits for a retry as it does after a failed action.
  EXPECT_EQ(stateOf(file), fileRetryWait);
  EXPECT_EQ(countContaining(userLogLines(), QStringLiteral("Could not create hash for file %1").arg(file.tempName)), 1);
}

TEST_F(ProcessingTest, WorkersStartFromTheSchedulerProcessAFileAndStopWithinTheirTimeOuts) {
  SchedulerHooks hooks;
  // The hooks are filled before the scheduler is constructed from them.
  addFilesInWorkHooks(hooks, services);
  SchedulerSettings settings;
  // Short intervals keep the waits in this test to milliseconds.
  settings.pollInterval = 20;
  settings.wakeInterval = 5;
  auto polling = std::make_shared<CPolling>(settings, hooks);
  std::atomic<int> backups{0};
  ProcessingWorkerOptions options;
  options.backupWaitFiles = [&] { ++backups; };
  options.backupWaitFilesOn = [] { return true; };
  // Registration comes before connect, which starts the registered workers.
  const ProcessingWorkers workers = registerProcessingWorkers(*polling, services, options);

  ASSERT_TRUE(polling->connect());
  ASSERT_TRUE(eventually([&] {
    return workers.performAction->isRunning() && workers.calcHash->isRunning() &&
           workers.monitorTargetFolders->isRunning() && workers.backupWaitFiles->isRunning();
  }));
  EXPECT_TRUE(eventually([&] { return backups.load() == 1; }));

  // A file waiting for its hash is hashed, then its action runs, then it leaves.
  File& file = addFile(QStringLiteral("flow.pdf"), "abc", fileCalculatingHash);
  file.hashFinishedType = fileReady;
  wakeFileQueue(services->flowModel, FileQueue::calcHash);
  // The lock is taken anew for each check and released in between, so the workers can go on. Once
  // the list is empty the file is gone and its reference must not be used.
  EXPECT_TRUE(eventually([&] {
    ActiveFilesLock lock = services->flowModel.activeFiles().lock();
    return services->flowModel.activeFiles().empty();
  }));
  // The hash worker has passed the file on to the action worker, which ran the action once.
  EXPECT_EQ(action->calls.load(), 1);

  const auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(polling->stop(true));
  const auto took = std::chrono::steady_clock::now() - begin;
  // All workers together must stop within the time limit for a short stop.
  EXPECT_LT(took, std::chrono::milliseconds(CVandrelThread::shortStopTimeout));
  for (const std::shared_ptr<CVandrelThread>& worker : std::initializer_list<std::shared_ptr<CVandrelThread>>{
           workers.performAction, workers.calcHash, workers.monitorTargetFolders, workers.backupWaitFiles}) {
    EXPECT_FALSE(worker->isRunning()) << worker->name().toStdString();
  }
  // Stopping in time is not enough by itself: the trace must also show that no worker was
  // abandoned.
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("Abandoning")), 0);
  unregisterProcessingWorkers(*polling, services->flowModel, workers);
}

}  // namespace
