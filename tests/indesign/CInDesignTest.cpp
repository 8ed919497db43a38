// The InDesign connection and its documents against the stand-in process:
// missing fonts from the library, Mac links relinked, idle and memory
// limits, a hung or crashed application ended by its id and started again.
#include "indesign/CInDesign.h"

#include "InDesignFixture.h"
#include "app/CWException.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace indesign;
using namespace indesigntest;

namespace {

class CInDesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* folder : {"library", "db", "program", "job", "images"}) QDir().mkpath(path(QLatin1String(folder)));
    testsupport::writeFile(path(QStringLiteral("images/logo.tif")), "picture");
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString writeDocument(const QString& name, const QString& linkPath) const {
    const QString file = path(QStringLiteral("job/") + name);
    // The link path is written into the document, so it decides whether the open finds, maps or
    // misses the picture. Tests that do not look at links pass an empty one.
    testsupport::writeFile(file, sampleDocument(linkPath));
    return file;
  }
  // Calls get the generous limit of testLaunch unless `callTimeout` is given:
  // only a test of a hanging call wants a short one, and a short one that a
  // busy machine can miss would fail the others.
  std::shared_ptr<CInDesign> makeWorker(const QString& faults = {}, bool connect = true,
                                        std::optional<std::chrono::milliseconds> callTimeout = std::nullopt) {
    // Each call replaces the fixture's list, so a test has to scan fonts after makeWorker; an
    // earlier scan would fill a list the new worker never sees.
    fontList_ = std::make_shared<CFontList>(path(QStringLiteral("library/")), path(QStringLiteral("db/")),
                                           path(QStringLiteral("program/")));
    InDesignEnvironment environment;
    environment.launch = testLaunch(dir_.path());
    environment.launch.faultsFile = faults;
    if (callTimeout) environment.launch.callTimeout = *callTimeout;
    environment.programFontsFolder = path(QStringLiteral("program/"));
    environment.fontList = fontList_;
    // A short wait, so a running worker comes round to its time-out work quickly even when no
    // request arrives.
    environment.waitTimeoutMs = 50;
    // Every project code except "gone" counts as existing.
    environment.projectExists = [](const QString& code) { return code != QLatin1String("gone"); };
    auto worker = std::make_shared<CInDesign>(std::move(environment));
    // Tests that start the worker's thread pass false, so the connection is made on that thread
    // and not on the test's.
    if (connect) worker->CreateInstance();
    return worker;
  }

  testsupport::ProgramFolder program_;
  QTemporaryDir dir_;
  // Shared with the worker's environment: fonts scanned in through this pointer are the ones the
  // worker finds.
  std::shared_ptr<CFontList> fontList_;
};

TEST_F(CInDesignTest, MissingFontsAreCopiedFromTheLibrary) {
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                          path(QStringLiteral("library/DejaVuSans.ttf"))));
  auto worker = makeWorker();
  // Has to come after makeWorker, which creates the list, and before the open, which looks up the
  // missing font in it.
  fontList_->scanFontFolder(path(QStringLiteral("library/")));
  CInDesignDoc* document =
      worker->getDocument(writeDocument(QStringLiteral("a.indd"), path(QStringLiteral("images/logo.tif"))),
                          QStringLiteral("a.indd"), QStringLiteral("P1"), true);
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("program/DejaVuSans.ttf"))));
  // The font the library does not have stays a warning.
  EXPECT_EQ(document->warnings, QStringLiteral("Font VandrelMissing-Bold (Vandrel Missing Bold) not installed. "));
  EXPECT_EQ(document->layerNames, (QStringList{QStringLiteral("de"), QStringLiteral("Text")}));
  EXPECT_EQ(document->pageCount, 2);
}

TEST_F(CInDesignTest, MacLinksAreRelinkedThroughTheMappings) {
  auto worker = makeWorker();
  worker->editSettings([&](InDesignSettings& settings) {
    // Pairs are separated by "|", with "?" between the Mac prefix and its replacement. The first
    // pair does not fit the link, so the second applies: /Volumes/Server/logo.tif becomes logo.tif
    // in the images folder.
    settings.macPaths = parseMacPaths(QStringLiteral("/Volumes/Other/?/x/|/Volumes/Server/?") + path(QStringLiteral("images/")));
  });
  CInDesignDoc* mapped = worker->getDocument(writeDocument(QStringLiteral("a.indd"), QStringLiteral("/Volumes/Server/logo.tif")),
                                             QStringLiteral("a.indd"), QStringLiteral("P1"), true);
  EXPECT_FALSE(mapped->warnings.contains(QStringLiteral("Link"))) << mapped->warnings.toStdString();
  // Collections count from 1, so this is the first link. It is read back from the open document to
  // show that the link itself was changed, not just the warning suppressed.
  EXPECT_EQ(mapped->document().links().item(1).filePath(), path(QStringLiteral("images/logo.tif")));
  // Another letter case of the volume is not mapped.
  CInDesignDoc* unmapped = worker->getDocument(writeDocument(QStringLiteral("b.indd"), QStringLiteral("/volumes/Server/logo.tif")),
                                               QStringLiteral("b.indd"), QStringLiteral("P1"), true);
  // Only the end is compared, because font warnings come before the link's: the library is empty
  // in this test.
  EXPECT_TRUE(unmapped->warnings.endsWith(QStringLiteral("Link 'logo.tif' is missing. "))) << unmapped->warnings.toStdString();
}

TEST_F(CInDesignTest, IdleDocumentsCloseOneMillisecondAfterTheLimit) {
  platform::ManualClock clock(1'000);
  // Declared after the clock and before the worker. Locals are destroyed in reverse order, so the
  // worker goes first and the clock outlives its installation.
  platform::ScopedClock scoped(clock);
  auto worker = makeWorker();
  worker->editSettings([](InDesignSettings& settings) { settings.idleLimit = 5'000; });
  CInDesignDoc* document = worker->getDocument(writeDocument(QStringLiteral("a.indd"), QString()), QStringLiteral("a.indd"),
                                               QStringLiteral("P1"), true);
  // P1 exists here, so the first document can only be closed for its idle time.
  const auto projectExists = [](const QString& code) { return code == QLatin1String("P1"); };
  // Opened at 1,000, the document is idle for exactly 5,000 at 6,000 and stays. One more
  // millisecond makes it 5,001, which is over the limit.
  clock.advance(5'000);
  worker->CloseIdleDocs(projectExists);
  ASSERT_EQ(worker->documents.size(), 1u);
  EXPECT_TRUE(document->isOpen());
  clock.advance(1);
  worker->CloseIdleDocs(projectExists);
  EXPECT_TRUE(worker->documents.empty());
  // The document must be closed in the application too, not merely dropped from the worker's list.
  EXPECT_EQ(worker->application().documents().count(), 0);
  // A document whose projects are gone closes at once.
  worker->getDocument(path(QStringLiteral("job/a.indd")), QStringLiteral("a.indd"), QStringLiteral("P2"), true);
  // The clock has not moved since this open, so idle time cannot be the cause; only the unknown
  // project P2 can.
  worker->CloseIdleDocs(projectExists);
  EXPECT_TRUE(worker->documents.empty());
}

TEST_F(CInDesignTest, MemoryLimitClosesTheLeastRecentlyUsedDocument) {
  platform::ManualClock clock(1'000);
  platform::ScopedClock scoped(clock);
  // The fault is written before makeWorker launches the process, so it is in force from the first
  // open.
  const QString faults = path(QStringLiteral("faults"));
  // Each document keeps 32 MB resident while it is open.
  testsupport::writeFile(faults, "grow 32\n");
  auto worker = makeWorker(faults);
  const QString a = writeDocument(QStringLiteral("a.indd"), QString());
  worker->getDocument(a, QStringLiteral("a.indd"), QStringLiteral("P"), true);
  clock.advance(1'000);
  worker->getDocument(writeDocument(QStringLiteral("b.indd"), QString()), QStringLiteral("b.indd"), QStringLiteral("P"), true);
  clock.advance(1'000);
  // Asking for an open document counts as a use: a moves to 3,000 while b stays at 2,000.
  worker->getDocument(a, QStringLiteral("a.indd"), QStringLiteral("P"), true);  // b is now the least recently used
  clock.advance(1'000);
  // Two, not three: the second request for a reused the open document.
  EXPECT_EQ(worker->application().documents().count(), 2);  // under the default limits
  const auto memory = readProcessMemory(worker->processId());
  ASSERT_TRUE(memory);
  // Half a document below the measure: closing one document is enough, and
  // the resident size's own drift (the kernel trims the pages of shared
  // libraries under load) stays far inside the margin either way.
  worker->editSettings([&](InDesignSettings& settings) { settings.maxMem = memory->workingSet - 16 * 1024 * 1024; });
  // With W as the measured size, the limit is W - 16 MB. Closing b gives back about 32 MB and
  // leads to W - 32 MB, so a may stay open beside c.
  worker->getDocument(writeDocument(QStringLiteral("c.indd"), QString()), QStringLiteral("c.indd"), QStringLiteral("P"), true);
  const IdCollection<IdDocument> open = worker->application().documents();
  QStringList names;
  for (int i = 1; i <= open.count(); ++i) names << open.item(i).name();
  // Sorted so that the check does not depend on the order in which the application lists its
  // documents.
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("a.indd"), QStringLiteral("c.indd")})) << names.join(u' ').toStdString();
}

// One way to lose the application during an open.
struct LostCase {
  // The line put into the faults file.
  const char* fault;
  // The limit a hanging open runs into; a crash is seen without one.
  std::optional<std::chrono::milliseconds> callTimeout;
};

// Joins the fixture with gtest's parameter interface, so a test can use makeWorker and GetParam
// together.
class CInDesignLostTest : public CInDesignTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(CInDesignLostTest, ApplicationIsEndedOnceAndTheOpenSucceedsAfterwards) {
  const QString faults = path(QStringLiteral("faults"));
  // Not a "once" line: on a busy machine the hanging open's time limit can
  // pass before the stand-in read the switch, which would then hang the next
  // process. The test takes the fault back itself once the open failed.
  testsupport::writeFile(faults, QByteArray(GetParam().fault) + "\n");
  auto worker = makeWorker(faults, true, GetParam().callTimeout);
  // Kept to show later that this very process is gone and that the next one is another.
  const pid_t first = worker->processId();
  const QString file = writeDocument(QStringLiteral("a.indd"), QString());
  try {
    // The last argument chooses how a failure is reported: true throws, while the call with false
    // below returns the document with its errorText filled.
    worker->getDocument(file, QStringLiteral("a.indd"), QStringLiteral("P"), true);
    FAIL() << "the open did not fail";
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Could not open indesign document"));
  }
  // Cleared before CreateInstance starts the next process, which would otherwise meet the same
  // fault.
  testsupport::writeFile(faults, QByteArray());
  CInDesignDoc* document = worker->getDocument(file, QStringLiteral("a.indd"), QStringLiteral("P"), false);
  EXPECT_TRUE(document->errorText.startsWith(QStringLiteral("Could not open document : error "))) << document->errorText.toStdString();
  // getDocument does not start a new application by itself; the id stays -1 until CreateInstance
  // is called.
  EXPECT_EQ(worker->processId(), -1);  // ended by its id
  EXPECT_FALSE(readProcessMemory(first));
  worker->CreateInstance();
  EXPECT_NE(worker->processId(), first);
  // The document object survives the loss of its application and can be opened again in the new
  // one.
  document->Open();
  EXPECT_TRUE(document->isOpen());
}

// Only the hanging case needs the 1.5 second limit, since nothing else would end its call. The
// crash keeps the launch default.
INSTANTIATE_TEST_SUITE_P(Faults, CInDesignLostTest,
                         ::testing::Values(LostCase{"hang-open", std::chrono::milliseconds(1'500)},
                                           LostCase{"crash-open", std::nullopt}));

TEST_F(CInDesignTest, NoApplicationGivesCouldNotInit) {
  InDesignEnvironment environment;
  environment.launch = testLaunch(dir_.path());
  // No such file is created in the temporary folder, so the launch is bound to fail.
  environment.launch.program = path(QStringLiteral("missing-program"));
  auto worker = std::make_shared<CInDesign>(std::move(environment));
  try {
    worker->CreateInstance();
    FAIL();
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
    EXPECT_EQ(e.message(), QStringLiteral("Could not init InDesign 800706ba"));
  }
}

TEST_F(CInDesignTest, PresetsAndTheSmallestFileSizeIndex) {
  auto worker = makeWorker();
  EXPECT_EQ(worker->presetNames.size(), 4);
  // The index counts from 1: with four presets, 4 is the last one, where a zero-based index would
  // end at 3.
  EXPECT_EQ(worker->smallestPresetIndex, 4);
}

// Stops the worker's thread when the test ends, whatever it asserted.
struct RunningWorker {
  std::shared_ptr<CInDesign> worker;
  explicit RunningWorker(std::shared_ptr<CInDesign> started) : worker(std::move(started)) { worker->start(); }
  // As a local of the test, this goes before the fixture's members do, so the thread ends while
  // the folders and the font list still exist.
  ~RunningWorker() { worker->stop(true); }
};

TEST_F(CInDesignTest, RequestsRunOnTheWorkersThreadAndAreAnsweredOnEveryOutcome) {
  RunningWorker running(makeWorker({}, false));
  const QString file = writeDocument(QStringLiteral("a.indd"), QString());
  auto open = std::make_shared<InDesignRequest>();
  std::thread::id servedOn;
  // Runs on the worker's thread. The captured locals are read by the test only after handleRequest
  // has returned.
  open->work = [&](CInDesign& worker) {
    servedOn = std::this_thread::get_id();
    worker.getDocument(file, QStringLiteral("a.indd"), QStringLiteral("P"), true);
  };
  ASSERT_TRUE(running.worker->handleRequest(open, 20'000));
  EXPECT_EQ(open->errorText, QString());
  EXPECT_NE(servedOn, std::this_thread::get_id());
  auto failing = std::make_shared<InDesignRequest>();
  failing->work = [&](CInDesign& worker) {
    worker.getDocument(path(QStringLiteral("job/none.indd")), QStringLiteral("none.indd"), QStringLiteral("P"), true);
  };
  // True means answered, not succeeded: none.indd was never written, and the exception thrown on
  // the worker's thread comes back as errorText.
  ASSERT_TRUE(running.worker->handleRequest(failing, 20'000));
  EXPECT_EQ(failing->errorText, QStringLiteral("Could not open indesign document"));
}

TEST_F(CInDesignTest, TimeOutsCloseDocumentsOfProjectsThatAreGone) {
  RunningWorker running(makeWorker({}, false));
  const QString file = writeDocument(QStringLiteral("a.indd"), QString());
  auto open = std::make_shared<InDesignRequest>();
  // "gone" is the one code that projectExists in makeWorker denies.
  open->work = [&](CInDesign& worker) { worker.getDocument(file, QStringLiteral("a.indd"), QStringLiteral("gone"), true); };
  ASSERT_TRUE(running.worker->handleRequest(open, 20'000));
  EXPECT_TRUE(testsupport::eventually([&] {
    // The worker's thread may be changing the documents at this moment, so reading them needs the
    // lock.
    std::lock_guard guard(running.worker->documentsLock);
    return running.worker->documents.empty();
  }));
}

// The restart closes the connection, not InDesign: the same application answers again.
TEST_F(CInDesignTest, RestartEmptiesTheProgramFontsFolderAndConnectsAgain) {
  RunningWorker running(makeWorker({}, false));
  auto ping = std::make_shared<InDesignRequest>();
  pid_t first = -1;
  ping->work = [&](CInDesign& worker) { first = worker.processId(); };
  // The answer shows that the first connection stands before the restart is asked for, and it
  // yields the process id to compare with.
  ASSERT_TRUE(running.worker->handleRequest(ping, 20'000));
  testsupport::writeFile(path(QStringLiteral("program/old.ttf")), "font");
  running.worker->wakeForRestart();
  // Waiting for the file to vanish makes sure the restart is under way before the next request is
  // queued; a request served earlier would prove nothing.
  EXPECT_TRUE(testsupport::eventually([&] { return !QFile::exists(path(QStringLiteral("program/old.ttf"))); }));
  pid_t second = -1;
  auto again = std::make_shared<InDesignRequest>();
  again->work = [&](CInDesign& worker) { second = worker.processId(); };
  ASSERT_TRUE(running.worker->handleRequest(again, 20'000));
  EXPECT_EQ(second, first);
  // Rules out that the two ids are equal only because both are -1.
  EXPECT_GT(second, 0);
}

TEST_F(CInDesignTest, FontsCopiedMoreThanSixtyDaysAgoAreDeleted) {
  const QDateTime now = QDateTime::currentDateTime();
  for (const auto& [name, days] : {std::pair{"old.ttf", 61}, std::pair{"kept.ttf", 60}}) {
    // The file closes at the end of each pass, so both are closed before deleteOldFonts runs.
    QFile file(path(QStringLiteral("program/") + QLatin1String(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("font");
    file.flush();  // a later flush would stamp the file again
    // Each file is one minute older than its whole days. kept.ttf, at sixty days and a minute,
    // must still stay, while old.ttf at sixty-one days and a minute goes.
    ASSERT_TRUE(file.setFileTime(now.addDays(-days).addSecs(-60), QFileDevice::FileModificationTime));
  }
  deleteOldFonts(path(QStringLiteral("program/")));
  EXPECT_EQ(testsupport::filesIn(path(QStringLiteral("program"))), QStringList{QStringLiteral("kept.ttf")});
}

TEST(PageRecordTest, FileNameReplacesTheItemCode) {
  pageRecord page;
  page.label = QStringLiteral("0001");
  // Positions 6 to 9 count from zero and include both ends: in "Front_1234.indd" they cover
  // "1234", which gives way to the label "0001". The extension is replaced as well.
  EXPECT_EQ(page.makeFileName(QStringLiteral("/out/"), QStringLiteral("Front_1234.indd"), 6, 9, QStringLiteral("XML")),
            QStringLiteral("/out/Front_0001.XML"));
  // A text given as the last argument takes the place of the label, and it need not be as long as
  // the code it replaces.
  EXPECT_EQ(page.makeFileName(QStringLiteral("/out/"), QStringLiteral("Front_1234.indd"), 6, 9, QStringLiteral("jpg"),
                              QStringLiteral("x")),
            QStringLiteral("/out/Front_x.jpg"));
}

}  // namespace
