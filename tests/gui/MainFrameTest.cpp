// The main window over a fake engine: its place and profile entries, the stop
// of processing through code 9 or timer 7, closing, and the GUI message
// protocol driven from worker threads.
#include "FakeBackend.h"
#include "GuiDriver.h"

#include "controls/ST_SplitterWnd.h"
#include "engine/socket/SocketSendData.h"
#include "gui/monitor/CFileLogWnd.h"
#include "gui/mainframe/CMainFrame.h"
#include "gui/mainframe/CStateStatusBar.h"
#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorTexts.h"
#include "gui/mainframe/WindowMode.h"
#include "model/files/File.h"
#include "platform/GuiChannel.h"
#include "platform/IniProfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QStyle>
#include <QHeaderView>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using guitest::eventuallyWithEvents;
using platform::GuiMessage;

namespace {

// Builds the window on a fake backend and a profile in a temporary folder, then pushes events
// through the loop until the awaited state shows. Most tests call open(), which waits for loading
// to end; those about the loading phase itself use create(). The backend's switches make loading
// or saving fail or hang, and its counters tell what the window asked of it. Messages go through
// the process-wide GUI channel, often from threads, so the test thread must keep processing events
// wherever a sender may wait for it.
class MainFrame : public testing::Test {
 protected:
  // A frame on the test's folder, loading.
  void create(gui::FrameStart start = {}) {
    start.programFolder = folder_.path();
    // Message boxes are recorded and answered with ok at once, so no test waits for a person.
    start.answerBox = [this](const QString& text, int) {
      boxes_ << text;
      return platform::MessageBoxResult::ok;
    };
    // The old frame goes before the new one is built. With the assignment alone the new one would
    // be constructed while the old still lived on the same backend and profile.
    frame_.reset();
    frame_ = std::make_unique<gui::CMainFrame>(backend_, profile_, nullptr, std::move(start));
  }
  gui::CMainFrame& open(gui::FrameStart start = {}) {
    create(std::move(start));
    // EXPECT and not ASSERT, because a GoogleTest ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(eventuallyWithEvents([this] { return frame_->loaded(); }));
    return *frame_;
  }
  QString entry(const char* section, const char* key) const {
    return profile_.getString(QString::fromLatin1(section), QString::fromLatin1(key));
  }
  void closeAndWait() {
    // close() may return before the closing save is done, so the hidden window is what marks the
    // end.
    frame_->close();
    EXPECT_TRUE(eventuallyWithEvents([this] { return frame_->isHidden(); }));
  }

  // The order of these members matters: the profile's path is taken from the folder, and the
  // frame, declared last, is destroyed first, while the backend, the profile and the list of boxes
  // it uses still exist.
  QTemporaryDir folder_;
  platform::IniProfile profile_{folder_.filePath(QStringLiteral("Vandrel.ini"))};
  guitest::FakeBackend backend_;
  QStringList boxes_;
  std::unique_ptr<gui::CMainFrame> frame_;
};

TEST_F(MainFrame, ComesUpAtTheDefaultPlaceWithoutOrWithABrokenProfileEntry) {
  for (const char* rect : {"", "left=10 right=500", "left=-5 right=300 top=0 bottom=200"}) {
    // Closing writes this entry, so the value under test is set anew in each turn. The second text
    // lacks top and bottom; the third is complete but has a negative left edge.
    profile_.writeString(QStringLiteral("ScreenCoordinates"), QStringLiteral("rect"), QString::fromLatin1(rect));
    open();
    EXPECT_EQ(frame_->geometry(), QRect(10, 10, 1000, 700)) << rect;
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(frame_->middleSplitter().isPaneHidden(1)) << "the diagram fills the lower area";
    closeAndWait();
  }
}

TEST_F(MainFrame, ExitWritesTheWindowAndMonitorEntriesInTheirFormats) {
  // The entry holds edges, not sizes: 940 - 40 gives the width 900 and 630 - 30 the height 600.
  profile_.writeString(QStringLiteral("ScreenCoordinates"), QStringLiteral("rect"),
                       QStringLiteral("left=40 right=940 top=30 bottom=630"));
  profile_.writeString(QStringLiteral("Monitor"), QStringLiteral("value"),
                       QStringLiteral("SortAscending=0 SortCol=3 GroupByProject=1"));
  // One number too few for the six columns, so the set as a whole is dropped for the defaults; the
  // six numbers for the failed view below are kept.
  profile_.writeString(QStringLiteral("Monitor"), QStringLiteral("activeColumnWidth"), QStringLiteral("1 2 3 4 5"));
  profile_.writeString(QStringLiteral("Monitor"), QStringLiteral("failedColumnWidth"),
                       QStringLiteral("11 12 13 14 15 16"));
  profile_.writeString(QStringLiteral("Settings"), QStringLiteral("mirrorarchivefilenumber"), QStringLiteral("77"));
  open();
  EXPECT_EQ(frame_->geometry(), QRect(40, 30, 900, 600));
  EXPECT_EQ(backend_.mirrorNumber, 77ul);
  // Taken while the window is open, to compare with what closing writes. The widths depend on the
  // list's font, so they cannot be fixed numbers here.
  const gui::ColumnWidths defaults = frame_->monitorList().fittedDefaultWidths();
  const auto written = [&](int view) {
    QStringList numbers;
    for (const int width : defaults[std::size_t(view)]) numbers << QString::number(width);
    return numbers.join(u' ');
  };
  closeAndWait();

  EXPECT_EQ(entry("ScreenCoordinates", "rect"), QStringLiteral("left=40 right=940 top=30 bottom=630"));
  EXPECT_EQ(entry("Monitor", "value"), QStringLiteral("SortAscending=0 SortCol=3 GroupByProject=1"));
  EXPECT_EQ(entry("Monitor", "activeColumnWidth"), written(0)) << "five numbers for six columns: the defaults";
  EXPECT_EQ(entry("Monitor", "failedColumnWidth"), QStringLiteral("11 12 13 14 15 16"));
  EXPECT_EQ(entry("Monitor", "finishedColumnWidth"), written(1));
  EXPECT_EQ(entry("Monitor", "waitingColumnWidth"), written(3));
  EXPECT_EQ(entry("Monitor", "searchColumnWidth"), written(4));
  EXPECT_EQ(entry("Settings", "mirrorarchivefilenumber"), QStringLiteral("77"));
  EXPECT_EQ(entry("Autostart", "value"), QStringLiteral("0"));
  // The pane sizes depend on the layout, so only their form is checked: two whole numbers with one
  // space.
  for (const char* panes : {"Panes_0", "Panes_1", "Panes_2"}) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ \\d+$")).match(entry("SplitterWnd", panes)).hasMatch())
        << panes << ": " << entry("SplitterWnd", panes).toStdString();
  }
  // Processing was never started here, yet closing ends it once and saves once.
  EXPECT_EQ(backend_.ends, 1);
  EXPECT_EQ(backend_.saves, 1);
}

// Without widths in the profile the columns show a row's time and state
// names whole in the list's font, and the last column fills the header.
TEST_F(MainFrame, DefaultColumnsFitTheirTextsInTheListsFontAndTheLastFillsTheHeader) {
  open();
  gui::CFileLogWnd& list = frame_->monitorList();
  const gui::ColumnWidths systems = gui::MainFrameProfile::defaultColumnWidths();
  const gui::ColumnWidths fitted = list.fittedDefaultWidths();
  for (std::size_t view = 0; view < systems.size(); ++view) {
    ASSERT_EQ(fitted[view].size(), systems[view].size());
    // Fitting to the font may widen a column but must not make it narrower than the fixed default.
    for (std::size_t column = 0; column < systems[view].size(); ++column) EXPECT_GE(fitted[view][column], systems[view][column]);
  }
  const QFontMetrics cells(list.font());
  // The time beside the row's state picture.
  const int picture = list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
  // The picture takes its room from the same cell, so the text's width alone would not be enough.
  EXPECT_GT(list.columnWidth(0), picture + cells.horizontalAdvance(QStringLiteral("2026 12/14 00:00:00")));
  // The loop ends at the null pointer returned for the first number without a name, so a new state
  // is covered without a change here.
  for (int state = 0; const QString* name = gui::monitorStateName(state); ++state) {
    EXPECT_GT(list.columnWidth(2), cells.horizontalAdvance(*name)) << name->toStdString();
  }
  for (const int view : {gui::viewActive, gui::viewWaiting}) {
    list.setView(view);
    const int last = list.model()->columnCount() - 1;
    // Waits through the event loop, as the header may settle its sections only after the view has
    // changed.
    EXPECT_TRUE(eventuallyWithEvents([&] {
      return list.horizontalHeader()->sectionViewportPosition(last) + list.columnWidth(last) >= list.viewport()->width();
    })) << "view " << view;
  }
  closeAndWait();
}

TEST_F(MainFrame, StopCompletesThroughCode9AndALaterTimer7DoesNothing) {
  open({.autoConnect = true});
  ASSERT_TRUE(frame_->connected());
  frame_->startStop();
  EXPECT_TRUE(frame_->stopPending());
  EXPECT_EQ(backend_.stopRequests, 1);
  // Posted from another thread and joined before events are processed: a post must return without
  // the GUI thread's help, or the join would hang.
  std::thread scheduler([] { platform::guiChannel().post(GuiMessage::stopFinished, nullptr); });
  scheduler.join();
  EXPECT_TRUE(eventuallyWithEvents([this] { return !frame_->stopPending(); }));
  EXPECT_EQ(backend_.stopsCompleted, 1);
  EXPECT_EQ(frame_->stateStatusBar().paneText(0), QStringLiteral("Vandrel stopped"));
  // Calls the timer by hand after code 9 has completed the stop. The count of completed stops must
  // stay at one, or the stop would be handled twice.
  frame_->OnTimer(gui::CMainFrame::FT_DISCONNECT);
  EXPECT_EQ(backend_.stopsCompleted, 1) << "the stored timer id is 0";
  closeAndWait();
}

TEST_F(MainFrame, StopCompletesThroughTimer7WhenTheSchedulerSaysNothing) {
  // No test code posts stopFinished here, so the short time-out of 50 ms is what has to complete
  // the stop.
  open({.autoConnect = true, .disconnectTimeoutMs = 50});
  frame_->startStop();
  EXPECT_TRUE(eventuallyWithEvents([this] { return !frame_->stopPending(); }));
  EXPECT_EQ(backend_.stopsCompleted, 1);
  closeAndWait();
}

TEST_F(MainFrame, ClosingWhileProcessingWaitsForTheSchedulerThenSaves) {
  open({.autoConnect = true});
  // The start of processing saves once by itself. Waiting for it keeps that save apart from the
  // closing one counted below.
  ASSERT_TRUE(eventuallyWithEvents([this] { return backend_.saves == 1; })) << "the start saves";
  frame_->close();
  QApplication::processEvents();
  EXPECT_TRUE(frame_->isVisible()) << "waits for the scheduler";
  EXPECT_EQ(backend_.saves, 1);
  // Stands in for the scheduler's report that it has stopped. Until it arrives the window neither
  // saves nor hides.
  platform::guiChannel().post(GuiMessage::stopFinished, nullptr);
  EXPECT_TRUE(eventuallyWithEvents([this] { return frame_->isHidden(); }));
  EXPECT_EQ(backend_.saves, 2);
}

TEST_F(MainFrame, ALockedGuiRefusesToCloseButASessionEndCloses) {
  backend_.locked = true;
  // The lock refuses an ordinary close without a trace: closing() stays false, so the session end
  // below starts from a clean state.
  open();
  frame_->close();
  QApplication::processEvents();
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_FALSE(frame_->closing());
  frame_->OnEndSession();
  EXPECT_TRUE(eventuallyWithEvents([this] { return frame_->isHidden(); }));
}

TEST_F(MainFrame, ASessionEndDuringLoadingClosesOnceLoadedWithoutStartingProcessing) {
  backend_.holdLoad = true;
  // open() would wait for a load that is being held, so the frame is only created here.
  create({.autoConnect = true});
  frame_->OnEndSession();
  QApplication::processEvents();
  EXPECT_EQ(backend_.saves, 0) << "nothing is saved while the loader fills the model";
  backend_.holdLoad = false;
  // The session end was remembered during loading and takes effect once the load is released.
  // Although autoConnect is set, processing must not start in between.
  EXPECT_TRUE(eventuallyWithEvents([this] { return frame_->loaded() && frame_->isHidden(); }));
  EXPECT_FALSE(backend_.running);
  EXPECT_EQ(backend_.saves, 1);
}

TEST_F(MainFrame, AFailedSaveIsRetriedOnceThenTheWindowStaysOpenAndListening) {
  // Two failures use up the first attempt and its one retry, so the message appears exactly once.
  backend_.failingSaves = 2;
  open();
  frame_->close();
  EXPECT_TRUE(eventuallyWithEvents([this] { return !boxes_.isEmpty(); }));
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(boxes_, QStringList{QStringLiteral("Error saving")});
  EXPECT_TRUE(platform::guiChannel().hasWindow()) << "rows still go before their files are freed";
  frame_->close();
  EXPECT_TRUE(eventuallyWithEvents([this] { return frame_->isHidden(); }));
  // Two failed saves from the first close and one good save from the second.
  EXPECT_EQ(backend_.saves, 3);
}

// The closing save and the pause before its retry wait without holding the
// window's thread: its timers run meanwhile, a close asked then waits for
// the save under way, and the retry closes the window.
TEST_F(MainFrame, ThePauseBeforeTheRetryOfTheClosingSaveKeepsTheWindowAnswering) {
  backend_.failingSaves = 1;
  open();
  int turns = 0;
  QTimer watch;
  watch.callOnTimeout([&] {
    // Counts only the time between the start of closing and the hidden window, so turns before or
    // after do not pass for an answering window.
    if (!frame_->closing() || frame_->isHidden()) return;
    // The fifth turn falls into the wait and asks for a second close there, which must not start
    // another save.
    if (++turns == 5) frame_->close();
  });
  watch.start(20);
  QElapsedTimer waited;
  waited.start();
  frame_->close();
  EXPECT_TRUE(eventuallyWithEvents([this] { return frame_->isHidden(); }));
  // With one failed save the retry pause lies wholly between the close and the hidden window, so
  // the elapsed time cannot be shorter than it.
  EXPECT_GE(waited.elapsed(), gui::CMainFrame::saveRetryMs) << "the pause lasts its time";
  EXPECT_GT(turns, 10) << "the event loop ran during the pause";
  // One failed save and its retry make two; a third would come from the close asked in between.
  EXPECT_EQ(backend_.saves, 2) << "the close asked during the pause saved nothing beside it";
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(u'|').toStdString();
}

// Files freed by the last stop while the frame pointer is null cannot take
// their rows away; when the save then fails the window stays open, and its
// rows must not point at them.
TEST_F(MainFrame, AfterAFailedSaveNoRowShowsAFileTheLastStopFreed) {
  ActiveFiles files;
  backend_.files = &files;
  backend_.failingSaves = 2;
  open();
  const auto inWork = [&](const QString& name) {
    auto made = std::make_unique<File>();
    made->name = name;
    made->folder = QStringLiteral("/in/");
    const ActiveFilesLock lock = files.lock();
    // The list takes ownership and the caller gets the address of the stored file. The lock is
    // held until that address has been taken.
    return &files.append(std::move(made));
  };
  File* staying = inWork(QStringLiteral("stays.pdf"));
  File* freed = inWork(QStringLiteral("freed.pdf"));
  frame_->monitorList().insertFile(staying->published());
  frame_->monitorList().insertFile(freed->published());
  ASSERT_EQ(frame_->monitorList().rows().size(), 2u);
  // Frees one file during the last stop. The pointer is declared outside the inner block, so the
  // file is destroyed after the lock is released and its destructor does not run under it.
  backend_.onEndProcessing = [&] {
    std::unique_ptr<File> taken;
    {
      const ActiveFilesLock lock = files.lock();
      taken = files.take(*freed);
    }
  };
  frame_->close();
  ASSERT_TRUE(eventuallyWithEvents([this] { return !boxes_.isEmpty(); }));
  ASSERT_TRUE(frame_->isVisible());
  ASSERT_EQ(frame_->monitorList().rows().size(), 1u);
  // Compared by id, which the row can tell without reaching into the file.
  EXPECT_EQ(frame_->monitorList().rows().row(0).file->id(), staying->id());
  // The second close would run this callback again, and by now freed points at a destroyed file.
  backend_.onEndProcessing = nullptr;
  closeAndWait();
  // The backend outlives this local list, so its pointer is taken back first.
  backend_.files = nullptr;
  // Declared before the lock, so it is destroyed after it: the lock is released first, then the
  // remaining files are freed.
  std::vector<std::unique_ptr<File>> rest;
  const ActiveFilesLock lock = files.lock();
  rest = files.takeAll();
}

TEST_F(MainFrame, AnUnreadableConfigurationClosesWithoutSaving) {
  backend_.loadResult = false;
  create();
  // The window closes by itself after the failed load, without a call to close(). Nothing may be
  // saved, since that would write a model which was never read.
  EXPECT_TRUE(eventuallyWithEvents([this] { return frame_->closing(); }));
  QApplication::processEvents();
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_EQ(backend_.saves, 0);
  EXPECT_FALSE(platform::guiChannel().hasWindow());
}

TEST_F(MainFrame, StatusBarCountsAndCountsDown) {
  backend_.active = 1234;
  backend_.waiting = 2;
  backend_.seconds = 125;
  open({.counterPeriodMs = 10});
  gui::CStateStatusBar& bar = frame_->stateStatusBar();
  EXPECT_TRUE(eventuallyWithEvents([&] { return bar.paneText(1) == QStringLiteral("Active: 1234"); }));
  EXPECT_EQ(bar.paneText(2), QStringLiteral("Waiting: 2"));
  // 125 seconds are 2 minutes and 5 seconds, hence 02:05.
  EXPECT_EQ(bar.paneText(3), QStringLiteral("02:05"));
  const int writes = bar.writes(1) + bar.writes(2) + bar.writes(3);
  bar.updateCounters(1234, 2, 125);
  EXPECT_EQ(bar.writes(1) + bar.writes(2) + bar.writes(3), writes) << "unchanged values write no pane";
  // Zero and a negative number are different cases: 0 shows dashes, -1 leaves the pane empty.
  bar.updateCounters(1234, 2, 0);
  EXPECT_EQ(bar.paneText(3), QStringLiteral("--:--"));
  bar.updateCounters(1234, 2, -1);
  EXPECT_EQ(bar.paneText(3), QString());
  closeAndWait();
}

// Workers post and send every code while the window runs; a File's row
// holds what the file published, never the file, so a refresh pass after the
// file is freed touches no freed record (AddressSanitizer would report it).
TEST_F(MainFrame, WorkerThreadsPostAndSendEveryCode) {
  open();
  // The pointer turns null when the widget is destroyed, which is how the test learns that the
  // worker's destroyWindow arrived.
  const QPointer<QWidget> doomed = new QWidget;
  auto* popup = new QWidget;
  QImage screenshot;
  std::atomic<int> finished = 0;
  const auto work = [&](int worker) {
      const platform::GuiChannelRef gui = platform::guiChannel();
      for (int i = 0; i < 20; ++i) {
        auto file = std::make_unique<File>();
        file->name = QStringLiteral("job%1-%2.pdf").arg(worker).arg(i);
        file->folder = QStringLiteral("/in/");
        // The row is built from what the file has published, so the status must be published
        // before it is sent.
        file->publishStatus();
        gui.send(GuiMessage::addFile, platform::GuiObject::file(file->id(), file->published()));
        file->hasRow = true;  // as intake marks it when the send returns
        file.reset();  // its destructor posts code 7 with its id
      }
      // The first worker alone goes on to the other codes, so the backend's counters can be
      // compared with exactly 1 below.
      if (worker != 0) return;
      for (const GuiMessage code :
           {GuiMessage::repaintState, GuiMessage::checkAndRefresh, GuiMessage::showList, GuiMessage::startAlert,
            GuiMessage::stopAlert, GuiMessage::clearActionError, GuiMessage::redrawDiagram, GuiMessage::redrawFolder,
            GuiMessage::firstRunImport, GuiMessage::firstRunMoreImports, GuiMessage::rebuildFlowsMenu,
            GuiMessage::firstRunDialog}) {
        gui.post(code, nullptr);
      }
      {
        // A socket request's row (code 5) goes with the request (code 7 from its destructor).
        const SocketLinkServices services;
        CSocketSendData request(socketlink::RequestFrame{}, QStringLiteral("127.0.0.1"), services, 100);
        gui.send(GuiMessage::showSocketRow, &request);
      }
      gui.send(GuiMessage::saveSettings, nullptr);
      gui.send(GuiMessage::freeTransferWorkers, nullptr);
      gui.send(GuiMessage::destroyWindow, doomed.data());
      EXPECT_EQ(gui.send(GuiMessage::screenshot, &screenshot), 1);
      EXPECT_FALSE(screenshot.isNull()) << "filled when the send returns";
      gui.send(GuiMessage::makeTopmost, nullptr);
      for (const auto code : {platform::GuiRecord::actionError, platform::GuiRecord::nodeCaption,
                              platform::GuiRecord::animateIcon}) {
        gui.postRecord(code, std::make_unique<logEntryType>());
      }
      // This text in the status bar tells the GUI thread that the queued records have come
      // through.
      auto status = std::make_unique<logEntryType>();
      status->text = QStringLiteral("from a worker");
      gui.postRecord(platform::GuiRecord::statusText, std::move(status));
      auto create = std::make_unique<logEntryType>();
      create->window = popup;
      create->value = 40;
      create->data = 20;
      gui.postRecord(platform::GuiRecord::createPopupStatic, std::move(create));
  };
  std::vector<std::thread> workers;
  for (int worker = 0; worker < 4; ++worker) {
    // The number is captured by value because the loop changes it while earlier threads run. The
    // rest may be captured by reference, as the threads are joined before the locals go.
    workers.emplace_back([&, worker] {
      work(worker);
      ++finished;
    });
  }
  // The GUI thread serves the sends while the workers run.
  EXPECT_TRUE(eventuallyWithEvents([&] {
    // Joining before this wait would hang: the GUI thread would sit in join() while a worker's
    // send waits for it to answer.
    return finished == 4 && frame_->stateStatusBar().paneText(0) == QStringLiteral("from a worker") &&
           popup->isVisible();
  }));
  for (std::thread& worker : workers) worker.join();
  QApplication::processEvents();
  // Four workers with twenty files each added 80 rows, and the files' destructors must have taken
  // them all away.
  EXPECT_EQ(frame_->monitorList().rows().size(), 0u);
  frame_->monitorList().refreshRows();
  EXPECT_TRUE(doomed.isNull());
  // The record asked for 40 by 20; the popup comes out two pixels larger in both directions.
  EXPECT_EQ(popup->size(), QSize(42, 22));
  EXPECT_EQ(backend_.saves, 1);
  EXPECT_EQ(backend_.transferFrees, 1);
  EXPECT_EQ(backend_.checks, 1);
  delete popup;
  closeAndWait();
}

// Code 4 from a worker returns while the GUI thread handles no event (it
// may be painting): the file is the window's before it moves on, its row
// shows at the rows' tick, and its code 7, posted later, takes the row away.
TEST_F(MainFrame, AWorkersCode4NeverWaitsForTheGuiThread) {
  open();
  std::vector<std::unique_ptr<File>> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(std::make_unique<File>());
    files.back()->name = QStringLiteral("job%1.pdf").arg(i);
    files.back()->folder = QStringLiteral("/in/");
    files.back()->publishStatus();
  }
  std::atomic<bool> sent = false;
  std::thread worker([&] {
    const platform::GuiChannelRef gui = platform::guiChannel();
    for (auto& file : files) {
      gui.send(GuiMessage::addFile, platform::GuiObject::file(file->id(), file->published()));
      file->hasRow = true;
    }
    sent = true;
  });
  // The GUI thread only sleeps here and handles no event, so a worker that waited for it could not
  // set the flag. Ten seconds bound the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!sent && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(sent) << "the worker waited for the GUI thread";
  // If the worker did wait, events now let it finish, so the test fails at the check above and
  // does not hang in join().
  EXPECT_TRUE(eventuallyWithEvents([&] { return sent.load(); }));
  worker.join();
  const gui::CFileLogWnd& monitor = frame_->monitorList();
  EXPECT_TRUE(eventuallyWithEvents([&] { return monitor.rows().size() == 3u; }));
  // The id is copied before the file is destroyed, so its row can still be looked for afterwards.
  const FileId gone = files.front()->id();
  files.erase(files.begin());
  EXPECT_TRUE(eventuallyWithEvents([&] { return monitor.rows().size() == 2u; }));
  EXPECT_EQ(monitor.rows().indexOfFile(gone), -1);
  files.clear();
  EXPECT_TRUE(eventuallyWithEvents([&] { return monitor.rows().size() == 0u; }));
  closeAndWait();
}

// Counts the events of our own types the GUI thread's objects get.
class UserEventCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() >= QEvent::User) ++count;
    // Hands the event on, so counting does not keep it from its receiver.
    return QObject::eventFilter(watched, event);
  }
  // A plain int is enough: an event filter on the application sees the events of the GUI thread's
  // objects and runs in that thread.
  int count = 0;
};

// A worker's burst of posts (records and file codes, as every file posts
// them) reaches the window in its order while waking the GUI thread a few
// times, not once a message (each post was an event of its own).
TEST_F(MainFrame, AWorkersBurstOfPostsWakesTheWindowAFewTimesInItsOrder) {
  open();
  UserEventCounter counter;
  // Installed after the window has loaded, so the events of loading are not counted.
  qApp->installEventFilter(&counter);
  std::thread worker([] {
    const platform::GuiChannelRef gui = platform::guiChannel();
    for (int i = 0; i < 500; ++i) {
      auto status = std::make_unique<logEntryType>();
      status->text = QStringLiteral("file %1").arg(i);
      gui.postRecord(platform::GuiRecord::statusText, std::move(status));
      // No row carries these ids, so removing them changes nothing in the list. They serve to mix
      // file codes between the records.
      gui.post(GuiMessage::removeRow, platform::GuiObject::file(FileId(1'000'000 + i)));
    }
  });
  // The whole burst is queued before the first event is handled, so the count below does not
  // depend on how the two threads are timed.
  worker.join();
  EXPECT_TRUE(eventuallyWithEvents(
      [&] { return frame_->stateStatusBar().paneText(0) == QStringLiteral("file 499"); }));
  qApp->removeEventFilter(&counter);
  // 500 turns with two messages each make 1,000; an event for each of them would go far beyond 50.
  EXPECT_LT(counter.count, 50) << "1,000 messages";
  closeAndWait();
}

TEST_F(MainFrame, TheSocketLinksScreenshotIsTheWindowAsJpeg) {
  const QString picture = folder_.filePath(QStringLiteral("Screenshot.jpg"));
  EXPECT_FALSE(gui::captureMainWindow(picture)) << "no window yet";
  open();
  bool captured = false;
  // The capture runs on another thread and needs the window's thread, so the test processes events
  // before it joins.
  std::thread socketRequest([&] { captured = gui::captureMainWindow(picture); });
  EXPECT_TRUE(eventuallyWithEvents([&] { return QFile::exists(picture); }));
  // The file can exist before it is fully written, so its size and the result are read only after
  // the thread has ended.
  socketRequest.join();
  EXPECT_TRUE(captured);
  EXPECT_EQ(QImage(picture).size(), frame_->size());
  closeAndWait();
}

TEST_F(MainFrame, AfterTheFramePointerIsGoneCodesAreDropped) {
  open();
  gui::QtGuiChannel& channel = frame_->channel();
  // Taken before the detach, as a worker might hold it; it must stay usable and report that the
  // window is gone.
  const platform::GuiChannelRef held = platform::guiChannel();
  channel.post(GuiMessage::redrawDiagram, nullptr);  // queued before the detach
  channel.detach();
  EXPECT_FALSE(held.hasWindow());
  std::thread worker([&] {
    File file;
    file.hasRow = true;
    // Without a window the send returns 0 at once. If it waited for an answer, the join below
    // would never end.
    EXPECT_EQ(held.send(GuiMessage::removeRow, platform::GuiObject::file(file.id())), 0);
    auto status = std::make_unique<logEntryType>();
    status->text = QStringLiteral("dropped");
    held.postRecord(platform::GuiRecord::statusText, std::move(status));
  });
  worker.join();
  // Gives a message that was wrongly queued the chance to arrive before the status bar is checked.
  QApplication::processEvents();
  EXPECT_NE(frame_->stateStatusBar().paneText(0), QStringLiteral("dropped"));
  frame_.reset();
  EXPECT_FALSE(platform::guiChannel().hasWindow());
}

TEST_F(MainFrame, TheSameConnectionStatePostsOneRepaint) {
  gui::ConnectionState state;
  EXPECT_FALSE(state.set(1, false, 1000)) << "1 is shown at construction";
  EXPECT_TRUE(state.set(0, false, 2000));
  EXPECT_FALSE(state.set(0, false, 3000));
  // Only 2,000 ms have passed since the change at 2000, which is inside the window, so the warning
  // is shown as 2 and not as 3.
  EXPECT_TRUE(state.set(3, true, 4000));
  EXPECT_EQ(state.shown(), 2) << "a time-out warning soon after a change shows the red cross";
  // The same state without the time-out flag is shown as it is, however soon it comes.
  EXPECT_TRUE(state.set(3, false, 5000));
  EXPECT_EQ(state.shown(), 3);
  EXPECT_TRUE(state.set(0, false, 6000));
  // Measured from the change at 6000. The limit itself already counts as late enough, so the
  // warning is shown as 3.
  EXPECT_TRUE(state.set(3, true, 6000 + gui::ConnectionState::timeoutWindowMs));
  EXPECT_EQ(state.shown(), 3) << "3,000,000 ms after the change the warning shows";
}

}  // namespace
