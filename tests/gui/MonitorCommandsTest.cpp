// The monitor list in the real window over the real engine: the row menus
// and their commands on real temporary files of files in work.
#include "GuiDriver.h"

#include "dialogs/presenters/HelpPages.h"
#include "engine/copy/CopyEngine.h"

#include "engine/EngineServices.h"
#include "engine/processing/FileLogs.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/monitor/CFileLogWnd.h"
#include "gui/flowview/CFlowView.h"
#include "controls/DiagramControl.h"
#include "gui/presenters/MainMenu.h"
#include "model/flow/FlowModel.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Paths.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/TemplateNode.h"
#include "support/TestSupport.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenuBar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using gui::CFileLogWnd;

// Drives the monitor list in a real window with a loaded engine. The hooks replace what would
// otherwise ask or tell the operator something, and the tests set the answers beforehand and read
// the recorded texts afterwards. The records are not emptied between commands, so a test that runs
// several commands sees all their entries in order.
class MonitorCommands : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() keeps the test body from running, so the bodies can rely on a
    // loaded engine and a known temporary folder.
    ASSERT_TRUE(driver_.waitUntilLoaded());
    temp_ = driver_.engine()->services().flowModel.processingSettings().tempFolder;
    ASSERT_FALSE(temp_.isEmpty());
    QDir().mkpath(temp_);
    // The hooks are positional: the yes/no question, the choice of a folder, opening a path, the
    // status text, the search text, a message, and the address of a help page. Each captures this,
    // so changing answer_ or searchText_ later affects the next question without setting the hooks
    // again.
    monitor().setHooks({[this](const QString& question) {
                          questions_ << question;
                          return answer_;
                        },
                        [this](const QString&) { return target_.path(); },
                        [this](const QString& path) { opened_ << path; },
                        [this](const QString& text) { statuses_ << text; },
                        [this](const QString&) { return searchText_; },
                        [this](const QString& text) { messages_ << text; },
                        [this](const QString& address) { help_ << address; }});
  }

  CFileLogWnd& monitor() { return driver_.frame().monitorList(); }
  ActiveFiles& filesInWork() { return driver_.engine()->services().flowModel.activeFiles(); }

  // A file in work with its temporary copy, shown as code 4 shows it.
  File* inWork(const QString& name, int state, int second, const QString& message = {}) {
    // Builds the record completely before the engine sees it, adds it to the files in work, and
    // then gives it a row. The caller receives a plain pointer: the list owns the file, and the
    // pointer is dead once a command deletes it.
    auto made = std::make_unique<File>();
    if (!message.isEmpty()) made->setText(message, false);
    made->name = name;
    made->folder = home_ + QStringLiteral("/demo/In/");
    made->projectCode = QStringLiteral("P1");
    made->tempName = QDir(temp_).filePath(name);
    made->created = SystemTime{2026, 12, 1, 14, 0, 0, std::uint16_t(second), 0};
    made->setState(state);
    // The content of the temporary copy is its own name, so a test that finds "a.pdf" in a target
    // file knows which copy arrived there.
    testsupport::writeFile(made->tempName, name.toUtf8());
    File* file = nullptr;
    {
      // The lock covers the append alone and ends with this block, before the monitor is called.
      const ActiveFilesLock lock = filesInWork().lock();
      file = &filesInWork().append(std::move(made));
    }
    file->hasRow = true;
    monitor().insertFile(file->published());
    return file;
  }

  // Looks the row up by file id each time, since sorting, grouping and deleting move rows. A row
  // number kept from before such a step may point at another file.
  int rowOf(const File* file) { return int(monitor().rows().indexOfFile(file->id())); }
  // Until the copies the window handed to its worker have all reported.
  bool copied() { return guitest::eventuallyWithEvents([&] { return !monitor().fileCopies().busy(); }); }
  // Until the search's worker has reported its rows.
  bool found() { return guitest::eventuallyWithEvents([&] { return !monitor().searching(); }); }
  // Replaces the selection. It is cleared once, and then each file is added with Select and Rows,
  // so the index in column 0 stands for the whole row and earlier files stay selected.
  void select(std::initializer_list<const File*> files) {
    monitor().clearSelection();
    for (const File* file : files) {
      monitor().selectionModel()->select(monitor().model()->index(rowOf(file), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  // The order of these three members matters: members are initialised as declared, home_ is made
  // inside folder_, and driver_ starts from home_.
  QTemporaryDir folder_;
  QString home_ = guitest::demoHome(folder_);
  guitest::GuiDriver driver_{home_, QStringLiteral("demo/In")};
  QTemporaryDir target_;
  QString temp_;
  // Yes unless a test says otherwise, so a command that asks goes ahead by default.
  bool answer_ = true;
  QString searchText_;
  QStringList questions_, opened_, statuses_, messages_, help_;
};

TEST_F(MonitorCommands, ActivateFromWaitMakesWaitingFilesReady) {
  File* waiting = inWork(QStringLiteral("a.pdf"), fileWaiting, 1);
  File* ready = inWork(QStringLiteral("b.pdf"), fileReady, 2);
  // The menu is built for the row's own file: Activate appears for the waiting file and is absent
  // for the ready one.
  const auto offered = monitor().menuFor(rowOf(waiting));
  EXPECT_NE(std::find(offered.begin(), offered.end(), CFileLogWnd::commandActivate), offered.end());
  const auto notOffered = monitor().menuFor(rowOf(ready));
  EXPECT_EQ(std::find(notOffered.begin(), notOffered.end(), CFileLogWnd::commandActivate), notOffered.end());
  // Both files are selected although one is ready already. The command works on the selection, and
  // a file that needs no activation must come through it unchanged.
  select({waiting, ready});
  monitor().runCommand(CFileLogWnd::commandActivate, rowOf(waiting));
  EXPECT_EQ(waiting->state(), fileReady);
  EXPECT_EQ(ready->state(), fileReady);
}

TEST_F(MonitorCommands, ExtractCopiesTheTemporaryCopiesAndOpenOpensOne) {
  File* a = inWork(QStringLiteral("a.pdf"), fileReady, 1);
  File* b = inWork(QStringLiteral("b.pdf"), fileWaiting, 2);
  File* c = inWork(QStringLiteral("c.pdf"), fileWaiting, 3);
  // Someone who can write into the chosen folder planted a link at one name.
  QTemporaryDir outside;
  const QString victim = outside.filePath(QStringLiteral("victim"));
  testsupport::writeFile(victim, "untouched");
  // The name c.pdf is now taken in the target folder by a link to victim. A copy that opened the
  // name for writing would change the file behind the link, so both the content of victim and the
  // link itself are checked afterwards.
  ASSERT_TRUE(QFile::link(victim, target_.filePath(QStringLiteral("c.pdf"))));
  select({a, b, c});
  monitor().runCommand(CFileLogWnd::commandExtract, rowOf(a));
  // The copying runs on a worker; reading the target files before it has reported would race with
  // it.
  ASSERT_TRUE(copied());
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("a.pdf"))), QByteArray("a.pdf"));
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("b.pdf"))), QByteArray("b.pdf"));
  EXPECT_EQ(testsupport::readFile(victim), QByteArray("untouched")) << "a copy never writes through a link";
  EXPECT_TRUE(QFileInfo(target_.filePath(QStringLiteral("c.pdf"))).isSymLink()) << "nor replaces an existing name";
  // Three files were selected and two arrived. The status counts the successes, and the refused
  // one is told separately in a message.
  EXPECT_EQ(statuses_, QStringList{QStringLiteral("2 files copied")});
  EXPECT_EQ(messages_,
            QStringList{QStringLiteral("Error 20: Could not write file because target file exist and overwrite is false")})
      << "the operator reads why the third did not arrive";
  EXPECT_EQ(filesInWork().size(), 3u) << "extracting leaves the files in work";
  monitor().runCommand(CFileLogWnd::commandOpen, rowOf(b));
  EXPECT_EQ(opened_, QStringList{b->tempName});
}

TEST_F(MonitorCommands, DeleteAsksAndTakesFilesCopiesAndRowsAway) {
  File* a = inWork(QStringLiteral("a.pdf"), fileReady, 1);
  File* b = inWork(QStringLiteral("b.pdf"), fileWaiting, 2);
  File* kept = inWork(QStringLiteral("c.pdf"), fileReady, 3);
  // Taken as copies of the strings, because the File objects behind a and b are gone after the
  // delete and their tempName could no longer be read.
  const QString copyOfA = a->tempName, copyOfB = b->tempName;
  select({a, b});
  // The same command runs twice with the same selection, first answered No and then Yes. After No
  // all three files must still be in work; after Yes just c.pdf is left.
  answer_ = false;
  monitor().runCommand(CFileLogWnd::commandDelete, rowOf(a));
  EXPECT_EQ(questions_, QStringList{QStringLiteral("Delete a.pdf,b.pdf?")});
  EXPECT_EQ(filesInWork().size(), 3u) << "No keeps them";
  answer_ = true;
  monitor().runCommand(CFileLogWnd::commandDelete, rowOf(a));
  EXPECT_EQ(filesInWork().size(), 1u);
  EXPECT_FALSE(QFile::exists(copyOfA));
  EXPECT_FALSE(QFile::exists(copyOfB));
  EXPECT_TRUE(QFile::exists(kept->tempName));
  // Fatal, since row(0) is read on the next line and an empty list has no such row.
  ASSERT_EQ(monitor().rows().size(), 1u);
  EXPECT_EQ(monitor().rows().row(0).file->id(), kept->id());
}

TEST_F(MonitorCommands, DeletingManyFilesAsksForTheirNumber) {
  std::vector<const File*> files;
  // The names differ for all 101 files, while the seconds wrap at 60 to stay in the range of a
  // clock time.
  for (int i = 0; i < 101; ++i) files.push_back(inWork(QStringLiteral("f%1.pdf").arg(i), fileReady, i % 60));
  monitor().selectAll();
  // With 101 files the question gives their number instead of the joined names that two files get.
  // The answer is No, as the wording is all that matters here.
  answer_ = false;
  monitor().runCommand(CFileLogWnd::commandDelete, 0);
  EXPECT_EQ(questions_, QStringList{QStringLiteral("Delete 101 files?")});
}

TEST_F(MonitorCommands, AGroupRowDeletesTheFilesOfItsProject) {
  // Grouping is on before the files arrive, so both, having the same project code, fall under one
  // closed group and the list has a single row.
  monitor().setGrouping(true);
  inWork(QStringLiteral("a.pdf"), fileReady, 1);
  inWork(QStringLiteral("b.pdf"), fileDownloadInterrupted, 2);
  ASSERT_EQ(monitor().rows().size(), 1u);
  ASSERT_EQ(monitor().rows().row(0).kind, gui::MonitorRow::Kind::group);
  // Nothing is selected; row 0 alone names the target. For a group row the command reaches the
  // files behind it, though none of them has a visible row.
  monitor().runCommand(CFileLogWnd::commandDelete, 0);
  EXPECT_EQ(questions_, QStringList{QStringLiteral("Delete all files with this Project Code?")});
  ASSERT_EQ(filesInWork().size(), 1u) << "an interrupted download stays";
  EXPECT_EQ(filesInWork().at(0).name, QStringLiteral("b.pdf"));
}

TEST_F(MonitorCommands, TheTimerShowsStateChangesAndAdaptsItsPeriod) {
  File* file = inWork(QStringLiteral("a.pdf"), fileReady, 1);
  // Set after the row was inserted, so the row still shows the old state until the timer pass
  // picks up the change.
  file->setText(QStringLiteral("gone wrong"), false);
  ASSERT_TRUE(monitor().timerPass());
  // Without a template the file is a failed one: "Fail" and its message.
  EXPECT_EQ(monitor().model()->index(0, 2).data().toString(), QStringLiteral("Fail"));
  EXPECT_EQ(monitor().model()->index(0, 5).data().toString(), QStringLiteral("gone wrong"));
  EXPECT_EQ(monitor().refreshPeriod(), 500);
  // The refresh period grows with the value passed in and shrinks again: 120 leads to 2,000, 2,500
  // to 30,000, and 50 back to the 500 it began with.
  monitor().adaptPeriod(120);
  EXPECT_EQ(monitor().refreshPeriod(), 2'000);
  monitor().adaptPeriod(2'500);
  EXPECT_EQ(monitor().refreshPeriod(), 30'000);
  monitor().adaptPeriod(50);
  EXPECT_EQ(monitor().refreshPeriod(), 500);
  // The refresh reads what the files published: a busy list does not stop it.
  std::thread holder;
  std::atomic<bool> held = false, release = false;
  // Another thread takes the lock on the files in work and keeps it until told otherwise. The main
  // thread goes on when held is true, so the pass below surely meets a locked list.
  holder = std::thread([&] {
    const ActiveFilesLock lock = filesInWork().lock();
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  // A pass that waited for this lock would never return, since release is set after it on this
  // same thread.
  EXPECT_TRUE(monitor().timerPass());
  // Has to come before join(), or both threads would wait for each other.
  release = true;
  holder.join();
}

TEST_F(MonitorCommands, HeaderClicksSortAndAClickOpensAGroup) {
  File* b = inWork(QStringLiteral("b.pdf"), fileReady, 1);
  File* a = inWork(QStringLiteral("a.pdf"), fileReady, 2);
  QHeaderView& header = *monitor().horizontalHeader();
  // A point ten pixels into section 3, the file name, at half the header's height. The position is
  // taken from the header, so it holds whatever the widths of the columns before it.
  const QPoint filename(header.sectionViewportPosition(3) + 10, header.height() / 2);
  // A real click, so the path from the header to the sorting is covered too. b.pdf was added
  // first, and a.pdf in row 0 therefore shows that the rows were sorted.
  QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, filename);
  EXPECT_EQ(monitor().rows().row(0).file->id(), a->id());
  EXPECT_EQ(monitor().monitorSettings().sortColumn, 3);
  QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, filename);
  EXPECT_EQ(monitor().rows().row(0).file->id(), b->id()) << "the same column again turns the order";
  EXPECT_EQ(monitor().monitorSettings().sortAscending, 0);
  monitor().setGrouping(true);
  ASSERT_EQ(monitor().rows().size(), 1u);
  // The click goes to the group row's cell in column 1, which holds the project code. One closed
  // row becomes three: the group and its two files.
  const QPoint group = monitor().visualRect(monitor().model()->index(0, 1)).center();
  QTest::mouseClick(monitor().viewport(), Qt::LeftButton, {}, group);
  ASSERT_EQ(monitor().rows().size(), 3u);
  // Descending, as the header left it: every comparison turned, the group row last.
  EXPECT_EQ(monitor().model()->index(2, 1).data().toString(), QStringLiteral("- P1"));
}

TEST_F(MonitorCommands, TheLogViewsShowTheLastLinesAndClearDeletesThem) {
  FileLogs& logs = driver_.engine()->services().fileLogs;
  const QDateTime now = QDateTime::currentDateTime();
  // The fields of a finished line are the project code, file name, source folder, action and
  // target. The failed line below has the path of the failed file in fourth place and the error
  // text in fifth.
  logs.addLine(FileLogs::finished, FileLogs::formatLine(now, {"P1", "a.pdf", "/in/", "Move", "/out/"}), false);
  logs.addLine(FileLogs::failed, FileLogs::formatLine(now, {"P2", "b.pdf", "/in/", "/fail/b.pdf", "broken", ""}), false);
  monitor().setView(gui::viewFinished);
  ASSERT_EQ(monitor().rows().size(), 1u);
  EXPECT_EQ(monitor().model()->index(0, 2).data().toString(), QStringLiteral("a.pdf"));
  EXPECT_EQ(monitor().model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Status Code"));
  // Added while the finished view is open. The new line is not looked for until a timer pass has
  // run.
  logs.addLine(FileLogs::finished, FileLogs::formatLine(now, {"P1", "c.pdf", "/in/", "Move", "/out/"}), false);
  ASSERT_TRUE(monitor().timerPass());
  EXPECT_EQ(monitor().rows().size(), 2u) << "a new line rebuilds the view on the next pass";
  monitor().setView(gui::viewFailed);
  ASSERT_EQ(monitor().rows().size(), 1u);
  EXPECT_EQ(monitor().model()->index(0, 5).data().toString(), QStringLiteral("broken"));
  // With false, just the list in view is cleared, here the failed log. Its lines in memory and its
  // file on disk must both go, while the two finished lines stay.
  monitor().OnClear(false);
  EXPECT_EQ(questions_, QStringList{QStringLiteral("Clear Failed Log?")});
  EXPECT_EQ(monitor().rows().size(), 0u);
  EXPECT_TRUE(logs.copyLines(FileLogs::failed).empty());
  EXPECT_FALSE(QFile::exists(logs.path(FileLogs::failed)));
  EXPECT_EQ(logs.copyLines(FileLogs::finished).size(), 2u) << "the other log stays";
}

TEST_F(MonitorCommands, AFailedFileIsExtractedOrReinsertedIntoItsFolder) {
  QTemporaryDir failFolder, hotFolder;
  // Two folders play the parts of the failed line's fields: the third is the folder the file came
  // from, where Reinsert puts it, and the fourth is where the failed file lies now, which Extract
  // and Explore use.
  const QString failFile = failFolder.filePath(QStringLiteral("b.pdf"));
  testsupport::writeFile(failFile, "failed once");
  driver_.engine()->services().fileLogs.addLine(
      FileLogs::failed,
      FileLogs::formatLine(QDateTime::currentDateTime(), {"P2", "b.pdf", hotFolder.path() + u'/', failFile, "broken", ""}),
      false);
  monitor().setView(gui::viewFailed);
  ASSERT_EQ(monitor().rows().size(), 1u);
  EXPECT_EQ(monitor().menuFor(0), (std::vector{CFileLogWnd::commandDescribeError, CFileLogWnd::commandExtract,
                                               CFileLogWnd::commandReinsert, CFileLogWnd::commandExplore,
                                               CFileLogWnd::commandOpen}));
  // Runs first because it copies: the failed file stays in place, and Reinsert, which moves it,
  // still finds it afterwards.
  monitor().runCommand(CFileLogWnd::commandExtract, 0);
  ASSERT_TRUE(copied());
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("b.pdf"))), QByteArray("failed once"));
  // Explore opens the folder that holds the file, not the file itself.
  monitor().runCommand(CFileLogWnd::commandExplore, 0);
  EXPECT_EQ(opened_, QStringList{failFolder.path()});
  monitor().runCommand(CFileLogWnd::commandReinsert, 0);
  ASSERT_TRUE(copied());
  EXPECT_EQ(testsupport::readFile(hotFolder.filePath(QStringLiteral("b.pdf"))), QByteArray("failed once"));
  EXPECT_FALSE(QFile::exists(failFile));
  // The row is still there, since it comes from the log and not from the disk, but the file has
  // been moved away. The result is the status "No files moved" and no error message.
  monitor().runCommand(CFileLogWnd::commandReinsert, 0);
  ASSERT_TRUE(copied());
  EXPECT_EQ(statuses_, (QStringList{"1 files copied", "1 files moved", "No files moved"}));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(MonitorCommands, TheListAnswersWhileAnExtractedFileIsStillCopying) {
  File* a = inWork(QStringLiteral("a.pdf"), fileReady, 1);
  // The copy holds its worker until released, as a stalled share would.
  std::binary_semaphore release(0);
  std::atomic<bool> held = false, timedOut = false;
  // The copier runs on the worker. It reports that it has started, then waits up to ten seconds.
  // If the window itself were blocked by the copy, the wait would run out and timedOut would fail
  // the test instead of letting it hang.
  monitor().fileCopies().setCopier([&](const copyengine::CopyRequest& request, const copyengine::CopyControl& control) {
    held = true;
    timedOut = !release.try_acquire_for(std::chrono::seconds(10));
    copyengine::copyFile(request, control);
  });
  monitor().runCommand(CFileLogWnd::commandExtract, rowOf(a));
  // Waits until the copy has really begun. Without this the checks below could run before the
  // worker had started and would prove nothing.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return held.load(); }));
  // The list goes on refreshing and sorting while the copy waits.
  EXPECT_TRUE(monitor().timerPass());
  monitor().sortByColumn(3);
  EXPECT_EQ(monitor().monitorSettings().sortColumn, 3);
  // The status text is due when the copy has finished, so it must be absent here and appear after
  // the release.
  EXPECT_TRUE(statuses_.isEmpty());
  EXPECT_TRUE(monitor().fileCopies().busy());
  // Must come before copied(), which waits for the worker. Waiting for copied() also keeps the
  // semaphore and the flags, captured by reference, alive as long as the copier uses them.
  release.release();
  ASSERT_TRUE(copied());
  EXPECT_FALSE(timedOut.load());
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("a.pdf"))), QByteArray("a.pdf"));
  EXPECT_EQ(statuses_, QStringList{QStringLiteral("1 files copied")});
}

TEST_F(MonitorCommands, TheErrorOfAFailedLineOrAnUnrecognisedFileOpensItsDescription) {
  driver_.engine()->services().fileLogs.addLine(
      FileLogs::failed,
      FileLogs::formatLine(QDateTime::currentDateTime(),
                           {"P2", "b.pdf", "/in/", "/fail/b.pdf", "Error 61: Rename Rules do not match filename (rule #2 failed)", ""}),
      false);
  monitor().setView(gui::viewFailed);
  ASSERT_EQ(monitor().rows().size(), 1u);
  monitor().runCommand(CFileLogWnd::commandDescribeError, 0);
  ASSERT_EQ(help_.size(), 1);
  // The address is a file URL whose fragment is the error number, so "Error 61: ..." opens
  // errors.html at the anchor 61.
  const QUrl described(help_.front());
  EXPECT_EQ(described.fragment(), QStringLiteral("61"));
  EXPECT_EQ(QFileInfo(described.toLocalFile()).fileName(), QStringLiteral("errors.html"));
  // Reads the help page from the source tree to make sure that the anchor exists. A browser given
  // an unknown fragment would just show the top of the page.
  const QString page = QString::fromUtf8(testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/docs/help/errors.html")));
  EXPECT_TRUE(page.contains(QStringLiteral("<dt id=\"61\">"))) << "the error page names the error";

  monitor().setView(gui::viewActive);
  // The error text now belongs to a file in work instead of a log line. The same command has to be
  // offered for it, and the neighbour without such a text must not get it.
  File* unknown = inWork(QStringLiteral("c.pdf"), fileReady, 1, QStringLiteral("Error 51: Cannot find a valid filename template"));
  File* plain = inWork(QStringLiteral("d.pdf"), fileReady, 2);
  const auto offered = monitor().menuFor(rowOf(unknown));
  EXPECT_EQ(offered, (std::vector{CFileLogWnd::commandDelete, CFileLogWnd::commandExtract, CFileLogWnd::commandExplore,
                                  CFileLogWnd::commandDescribeError, CFileLogWnd::commandOpen}));
  const auto withoutError = monitor().menuFor(rowOf(plain));
  EXPECT_EQ(std::find(withoutError.begin(), withoutError.end(), CFileLogWnd::commandDescribeError), withoutError.end())
      << "no error, no description";
  monitor().runCommand(CFileLogWnd::commandDescribeError, rowOf(unknown));
  ASSERT_EQ(help_.size(), 2);
  EXPECT_EQ(QUrl(help_.back()).fragment(), QStringLiteral("51"));
  // Without a number the page opens at its top.
  EXPECT_FALSE(QUrl(dialogs::errorHelpAddress(QStringLiteral("/h"), dialogs::errorNumberOf(QStringLiteral("broken")))).hasFragment());
  // The number is read from a text that starts with "Error"; the 3 further on is ignored. The next
  // line has the same words later in the sentence and gives -1, the value for no number.
  EXPECT_EQ(dialogs::errorNumberOf(QStringLiteral("Error 105: page number 3 is not valid")), 105);
  EXPECT_EQ(dialogs::errorNumberOf(QStringLiteral("See Error 5: x")), -1);
}

TEST_F(MonitorCommands, ClearingTheActiveViewDeletesEveryFileInWork) {
  // The path is copied out at once, since the file it belongs to is deleted below.
  const QString copy = inWork(QStringLiteral("a.pdf"), fileReady, 1)->tempName;
  inWork(QStringLiteral("b.pdf"), fileWaiting, 2);
  // The No comes first and must leave both files in work. The question is asked again for the Yes,
  // which is why the check looks at the last entry of questions_.
  answer_ = false;
  monitor().OnClear(false);
  EXPECT_EQ(filesInWork().size(), 2u);
  answer_ = true;
  monitor().OnClear(false);
  EXPECT_EQ(questions_.last(), QStringLiteral("Delete all files permanently?"));
  EXPECT_EQ(filesInWork().size(), 0u);
  EXPECT_EQ(monitor().rows().size(), 0u);
  EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(MonitorCommands, SearchFindsTextInEveryListUpToTheLogSize) {
  FileLogs& logs = driver_.engine()->services().fileLogs;
  logs.addLine(FileLogs::failed,
               FileLogs::formatLine(QDateTime::currentDateTime(), {"P2", "alpha-old.pdf", "/in/", "/fail/x", "broken", ""}),
               false);
  inWork(QStringLiteral("alpha.pdf"), fileReady, 1);
  inWork(QStringLiteral("beta.pdf"), fileReady, 2);
  waitFilesType& waiting = driver_.engine()->services().waitFiles;
  // A file parked in the wait list, the third of the searched places beside the failed log and the
  // files in work. addWaitFile() is called with the list's mutex held; the block ends the lock
  // before finishFileWork() is called.
  File parked;
  parked.name = QStringLiteral("alpha-parked.pdf");
  parked.folder = home_ + QStringLiteral("/demo/In/");
  {
    const std::lock_guard lock(waiting.mutex());
    ASSERT_TRUE(waiting.addWaitFile(parked, replaceNone));
  }
  waiting.finishFileWork();
  // Upper case on purpose: the names are in lower case and must still be found.
  searchText_ = QStringLiteral("ALPHA");
  // Switching to the search view asks for the text and starts the search, whose rows come from a
  // worker. Three of the four names contain alpha; beta.pdf must not appear.
  monitor().setView(gui::viewSearch);
  ASSERT_TRUE(found());
  ASSERT_EQ(monitor().rows().size(), 3u);
  EXPECT_EQ(monitor().model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Log"));
  QStringList shown;
  // Joins the file name, the list it came from and the status column into one string for each row.
  // They are sorted before the comparison, so the order of the results does not matter here.
  for (const auto& row : monitor().rows().rows()) shown << row->columns[2] + u'@' + row->columns[7] + u'@' + row->columns[4];
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"alpha-old.pdf@Failed@broken", "alpha-parked.pdf@Waiting@", "alpha.pdf@Active@Fail"}));
  EXPECT_TRUE(messages_.isEmpty());
  // A search text nobody gives leaves the result.
  searchText_.clear();
  monitor().refreshRows();
  EXPECT_EQ(monitor().rows().size(), 3u);
  // A log size of one: one row and the message.
  logs.configure(QFileInfo(logs.path(FileLogs::failed)).path(), 1);
  // The text pdf occurs in all four names set up above, but the log size is now one, so a single
  // row is shown and the message names the limit.
  searchText_ = QStringLiteral("pdf");
  monitor().refreshRows();
  ASSERT_TRUE(found());
  EXPECT_EQ(monitor().rows().size(), 1u);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].endsWith(QStringLiteral("current value is 1"))) << messages_[0].toStdString();
}

// The failed log's file is a pipe nobody writes yet: reading it stalls as a
// stalled disc would. The window answers meanwhile, and the line written
// later is found. The pipe is released at the latest after the deadline, so
// a window that reads it itself fails the test instead of hanging it.
TEST_F(MonitorCommands, TheSearchReadsTheLogsOnAWorkerWhileTheWindowAnswers) {
  FileLogs& logs = driver_.engine()->services().fileLogs;
  const QByteArray pipe = QFile::encodeName(logs.path(FileLogs::failed));
  // mkfifo() fails if the name exists, so a log file left there has to go first.
  QFile::remove(logs.path(FileLogs::failed));
  ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
  // Nothing that writes the log later may wait for a reader.
  const auto removePipe = qScopeGuard([&] { QFile::remove(QFile::decodeName(pipe)); });
  std::atomic<bool> releasedByDeadline = false;
  std::binary_semaphore answered{0};
  // Waits for the window to answer, for at most twenty seconds. It is declared after the semaphore
  // and the flag, so on an early return its destructor joins the thread while both still exist.
  std::jthread release([&] {
    if (answered.try_acquire_for(std::chrono::seconds(20))) return;
    releasedByDeadline = true;
    // A reader waiting for a writer sees the end at once.
    if (const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  });
  inWork(QStringLiteral("alpha.pdf"), fileReady, 1);
  searchText_ = QStringLiteral("alpha");
  // Returns while the search is still under way, because the failed log cannot be read to its end
  // yet.
  monitor().setView(gui::viewSearch);
  EXPECT_TRUE(monitor().searching());
  bool handled = false;
  // A queued call runs when the event loop reaches it, so handled becomes true just if the window
  // goes on processing events during the search.
  QMetaObject::invokeMethod(&monitor(), [&] { handled = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return handled; })) << "the window's events are handled";
  EXPECT_TRUE(monitor().timerPass());
  EXPECT_FALSE(releasedByDeadline) << "the window waited for the log";
  answered.release();
  // After the join the deadline can no longer strike, so the flag read on the next line is final.
  release.join();
  // If the deadline has struck, the reader may have finished already, and opening a pipe for
  // writing blocks until there is a reader. The line is therefore written just in the good case.
  if (!releasedByDeadline) {
    QFile writer(logs.path(FileLogs::failed));
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write(FileLogs::formatLine(QDateTime::currentDateTime(), {"P2", "alpha-old.pdf", "/in/", "/fail/x", "broken", ""})
                     .toUtf8() +
                 "\r\n");
  }
  ASSERT_TRUE(found());
  QStringList shown;
  for (const auto& row : monitor().rows().rows()) shown << row->columns[2] + u'@' + row->columns[7];
  // Not sorted, unlike in the search above: the file in work is expected before the line from the
  // failed log.
  EXPECT_EQ(shown, (QStringList{"alpha.pdf@Active", "alpha-old.pdf@Failed"}));
}

TEST_F(MonitorCommands, TheMonitorMenuSwitchesViewsGroupsAndSortsByPosition) {
  // Added in the order c, a and sorted by name further down, so the order of the names and the
  // order of arrival are opposite.
  File* c = inWork(QStringLiteral("c.pdf"), fileReady, 3);
  File* a = inWork(QStringLiteral("a.pdf"), fileReady, 1);
  gui::CMainFrame& frame = driver_.frame();
  const auto shownOrder = [&] {
    std::vector<FileId> order;
    // A group row has no file and is noted as 0, which keeps the row count right.
    for (const auto& row : monitor().rows().rows()) order.push_back(row->file ? row->file->id() : 0);
    return order;
  };
  const auto listOrder = [&] {
    std::vector<FileId> order;
    for (const auto& file : filesInWork().records()) order.push_back(file->id());
    return order;
  };
  // The first call sorts by name ascending and the second, on the same column, turns the order.
  monitor().sortByColumn(3);
  monitor().sortByColumn(3);
  EXPECT_EQ(shownOrder(), (std::vector<FileId>{c->id(), a->id()})) << "by name, descending";
  frame.doCommand(gui::mainSortByPosition);
  EXPECT_EQ(shownOrder(), listOrder()) << "in the order of the files in work";
  // No column decides the order now, so the header must not show an arrow.
  EXPECT_FALSE(monitor().horizontalHeader()->isSortIndicatorShown());
  // Sorting by position has ended the earlier column sort: the same column starts ascending again
  // instead of turning the last order.
  monitor().sortByColumn(3);
  EXPECT_EQ(shownOrder(), (std::vector<FileId>{a->id(), c->id()})) << "a header click sorts again";
  frame.doCommand(gui::mainShowFailed);
  EXPECT_EQ(monitor().view(), gui::viewFailed);
  // The item is built from its id alone, which is enough to see that the view now shown is greyed
  // by the real window's state.
  EXPECT_FALSE(gui::mainMenuItemState({gui::mainShowFailed, {}, {}}, frame.menuState()).enabled);
  frame.doCommand(gui::mainShowActive);
  // The command toggles, and it is run again below to switch the grouping off. The Active view is
  // restored first, as grouping is checked here on the files in work.
  frame.doCommand(gui::mainGroupByProject);
  EXPECT_TRUE(monitor().rows().settings().grouping);
  EXPECT_EQ(monitor().rows().size(), 1u) << "one closed group";
  frame.doCommand(gui::mainGroupByProject);
  EXPECT_EQ(monitor().rows().size(), 2u);
  // The filter by selection takes the folders selected in the diagram.
  FolderNode* in = driver_.engine()->services().flowModel.folders().front().get();
  // Selects the box of the flow's first folder, the one the two files came from, so the filter
  // keeps both rows.
  frame.flowView().diagram().selectOnly(frame.flowView().boxOf(in));
  frame.doCommand(gui::mainFilterBySelection);
  EXPECT_TRUE(monitor().rows().settings().filterBySelection);
  EXPECT_EQ(monitor().rows().size(), 2u) << "the files come from the selected folder";
  // An empty selection filters everything out rather than switching the filter off. The rows
  // follow at once, without a timer pass.
  frame.flowView().diagram().selectOnly(nullptr);
  EXPECT_EQ(monitor().rows().size(), 0u) << "nothing selected, nothing shown";
  frame.doCommand(gui::mainFilterBySelection);
  EXPECT_EQ(monitor().rows().size(), 2u);
  // The menu bar holds the commands with their prompts.
  QStringList titles;
  for (const QAction* action : frame.menuBar()->actions()) titles << action->text();
  // "F&low" has its mnemonic inside the word because the F already belongs to "&File".
  EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Monitor", "F&low", "&Tools", "&Window", "&Help"}));
}

TEST_F(MonitorCommands, ClearAllDeletesTheProgramsLogsAndTemporaryFolderButNothingOutside) {
  const QString program = platform::programFolder();
  const QString temp = QDir(program).filePath(QStringLiteral("TEMP"));
  QTemporaryDir outside;
  // This file lies outside the program folder and can be reached from TEMP through the link made
  // below. It would be lost if the clearing walked into links.
  testsupport::writeFile(outside.filePath(QStringLiteral("keep.pdf")), "not ours");
  testsupport::writeFile(QDir(program).filePath(QStringLiteral("xml.log")), "xml");
  testsupport::writeFile(QDir(program).filePath(QStringLiteral("publishkorvenda.log")), "publish");
  testsupport::writeFile(QDir(temp).filePath(QStringLiteral("sub/left.pdf")), "left over");
  ASSERT_TRUE(QFile::link(outside.path(), QDir(temp).filePath(QStringLiteral("link"))));
  inWork(QStringLiteral("a.pdf"), fileReady, 1);
  // With true, everything is cleared and not just the list in view: the files in work, the two
  // program logs written above and the contents of TEMP, including its subfolder.
  monitor().OnClear(true);
  EXPECT_EQ(questions_.last(), QStringLiteral("Delete all file lists permanently?"));
  EXPECT_EQ(filesInWork().size(), 0u);
  EXPECT_FALSE(QFile::exists(QDir(program).filePath(QStringLiteral("xml.log"))));
  EXPECT_FALSE(QFile::exists(QDir(program).filePath(QStringLiteral("publishkorvenda.log"))));
  EXPECT_TRUE(QDir(temp).exists()) << "the folder stays, its contents go";
  // System is added so that entries such as pipes and sockets count as left over too;
  // NoDotAndDotDot keeps the two directory entries that are always there out of the list.
  EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
  EXPECT_EQ(testsupport::readFile(outside.filePath(QStringLiteral("keep.pdf"))), QByteArray("not ours"))
      << "a link is removed, never followed";
}

TEST_F(MonitorCommands, TheWaitingViewShowsTheStatusCodesOfItsFiles) {
  waitFilesType& waiting = driver_.engine()->services().waitFiles;
  File known, unknown;
  known.name = QStringLiteral("a.pdf");
  known.folder = home_ + QStringLiteral("/demo/In/");
  // This folder is not part of the demo flow, so no template can be found for the file and its
  // status column shows error 51. The other file lies in the flow's own folder and has an empty
  // status.
  unknown.name = QStringLiteral("b.pdf");
  unknown.folder = QStringLiteral("/nowhere/");
  {
    const std::lock_guard lock(waiting.mutex());
    ASSERT_TRUE(waiting.addWaitFile(known, replaceNone));
    ASSERT_TRUE(waiting.addWaitFile(unknown, replaceNone));
  }
  waiting.finishFileWork();
  monitor().setView(gui::viewWaiting);
  ASSERT_EQ(monitor().rows().size(), 2u);
  QStringList codes;
  // Name and status column as one string, sorted below, so that the check does not depend on the
  // order of the rows.
  for (const auto& row : monitor().rows().rows()) codes << row->columns[2] + u':' + row->columns[4];
  codes.sort();
  EXPECT_EQ(codes, (QStringList{"a.pdf:", "b.pdf:Error 51: Cannot find a valid filename template on folder that matches filename"}))
      << "shown at once, without processing; the demo's move action waits for no status";
}

TEST_F(MonitorCommands, SearchResultsGetTheMenuOfTheirListAndActOnTheirFiles) {
  FileLogs& logs = driver_.engine()->services().fileLogs;
  QTemporaryDir failFolder;
  const QString failFile = failFolder.filePath(QStringLiteral("alpha-old.pdf"));
  testsupport::writeFile(failFile, "failed");
  logs.addLine(FileLogs::failed,
               FileLogs::formatLine(QDateTime::currentDateTime(), {"P2", "alpha-old.pdf", "/in/", failFile, "broken", ""}),
               false);
  // The names share the text alpha but come from two lists: alpha.pdf and alpha2.pdf are files in
  // work, alpha-old.pdf is a line of the failed log.
  File* waiting = inWork(QStringLiteral("alpha.pdf"), fileWaiting, 1);
  inWork(QStringLiteral("alpha2.pdf"), fileReady, 2);
  searchText_ = QStringLiteral("alpha");
  monitor().setView(gui::viewSearch);
  ASSERT_TRUE(found());
  ASSERT_EQ(monitor().rows().size(), 3u);
  // Finds a result by its name column, or gives -1. It is called anew for each command, so no row
  // number is carried over from an earlier step.
  const auto rowFrom = [&](const char* name) {
    for (std::size_t row = 0; row < monitor().rows().size(); ++row) {
      if (monitor().rows().row(row).columns[2] == QString::fromUtf8(name)) return int(row);
    }
    return -1;
  };
  // The same commands in the same order as in the failed view itself: the menu follows the list
  // the result came from, not the view it is shown in.
  EXPECT_EQ(monitor().menuFor(rowFrom("alpha-old.pdf")),
            (std::vector{CFileLogWnd::commandDescribeError, CFileLogWnd::commandExtract, CFileLogWnd::commandReinsert,
                         CFileLogWnd::commandExplore, CFileLogWnd::commandOpen}));
  const auto offered = monitor().menuFor(rowFrom("alpha.pdf"));
  EXPECT_NE(std::find(offered.begin(), offered.end(), CFileLogWnd::commandActivate), offered.end());
  monitor().runCommand(CFileLogWnd::commandActivate, rowFrom("alpha.pdf"));
  EXPECT_EQ(waiting->state(), fileReady) << "the result's file in work was found and activated";
  monitor().runCommand(CFileLogWnd::commandOpen, rowFrom("alpha.pdf"));
  EXPECT_EQ(opened_, QStringList{waiting->tempName});
  monitor().runCommand(CFileLogWnd::commandExtract, rowFrom("alpha-old.pdf"));
  ASSERT_TRUE(copied());
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("alpha-old.pdf"))), QByteArray("failed"));
  // Results of two lists get no menu, and the status text says why.
  monitor().selectionModel()->select(monitor().model()->index(rowFrom("alpha-old.pdf"), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  monitor().selectionModel()->select(monitor().model()->index(rowFrom("alpha2.pdf"), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The selection now mixes a failed line with a file in work. No command set fits both, so the
  // menu is empty.
  EXPECT_TRUE(monitor().menuFor(rowFrom("alpha2.pdf")).empty());
  const QRect cell = monitor().visualRect(monitor().model()->index(rowFrom("alpha2.pdf"), 2));
  // The event carries the position twice, in the viewport's coordinates and on the screen.
  // sendEvent() delivers it before returning, so the status text can be read on the next line.
  QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), monitor().viewport()->mapToGlobal(cell.center()));
  QCoreApplication::sendEvent(monitor().viewport(), &event);
  EXPECT_EQ(statuses_.last(), QStringLiteral("All files selected in search window must come from the same list"));
  answer_ = true;
  // Needed before the delete: the mixed selection from above would otherwise still be in force.
  // Afterwards the row passed in is the sole target, and one of the two files in work remains.
  monitor().clearSelection();
  monitor().runCommand(CFileLogWnd::commandDelete, rowFrom("alpha2.pdf"));
  EXPECT_EQ(questions_.last(), QStringLiteral("Delete alpha2.pdf?"));
  EXPECT_EQ(filesInWork().size(), 1u);
}

// With VANDREL_SCREENSHOTS set (scripts/screenshots), the pictures go there.
TEST_F(MonitorCommands, WritesThePicturesOfTheMonitorViews) {
  const std::vector<templateType*> templates = driver_.engine()->services().flowModel.templateNodes();
  ASSERT_FALSE(templates.empty());
  const int states[] = {fileReady, fileUploading, fileConvertQueue, fileWaiting, fileRetryWait, filePackageReady};
  const char* codes[] = {"P-100", "P-200", "P-100"};
  // Nine files spread over two project codes and six states. By i % 3, six files get P-100 and
  // three get P-200; bytesDone runs through 0, 1, 2 and 3 million of 4 million, so the progress
  // shown goes from none to three quarters.
  for (int i = 0; i < 9; ++i) {
    File* file = inWork(QStringLiteral("job-%1.pdf").arg(i + 1), fileReady, i);
    // inWork() has released its own lock by now, so taking it here does not nest. It is held to
    // the end of the pass through the loop, while the fields are changed.
    const ActiveFilesLock lock = filesInWork().lock();
    file->projectCode = QString::fromUtf8(codes[i % 3]);
    // The last file gets no template and so appears as a failed one among the others.
    if (i != 8) file->setFileTemplate(templates.front());
    file->setState(states[i % 6]);
    file->size = 4'000'000;
    file->bytesDone = 1'000'000 * std::uint64_t(i % 4);
    file->editFailure().message = QStringLiteral("Could not reach the target folder");
    file->waitType = waitTimed;
    // Comes last, because the list shows what a file has published; a field changed after this
    // call would be missing from the pictures.
    file->publishStatus();
  }
  const QString target = guitest::picturesFolder(target_);
  // Rebuilds the rows and runs a timer pass before the window is captured, so each picture shows
  // the state set up just before it. A picture counts as written when it can be loaded again.
  const auto picture = [&](const char* name) {
    monitor().refreshRows();
    ASSERT_TRUE(monitor().timerPass());
    const QStringList files = guitest::shot(driver_.frame(), QString::fromUtf8(name), target);
    EXPECT_FALSE(QImage(files.front()).isNull());
  };
  picture("monitor-active");
  monitor().setGrouping(true);
  // Opens the closed P-100 group; the leading "+" marks a closed one. The size is read anew on
  // every round because opening a group adds rows, and the opened row no longer matches.
  for (std::size_t row = 0; row < monitor().rows().size(); ++row) {
    if (monitor().rows().row(row).columns[1] == QStringLiteral("+ P-100")) monitor().activateRow(int(row));
  }
  picture("monitor-grouped");
  monitor().setGrouping(false);
  monitor().setView(gui::viewWaiting);
  picture("monitor-waiting");
  EXPECT_EQ(monitor().model()->columnCount(), 5);
}

}  // namespace
