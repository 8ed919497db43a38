// The window's start, stop and close without a window: the order of what
// the window is told, the stop that completes once, the close that waits
// for loading and for the workers, the lock, and the save with its retry,
// which runs on a worker while the GUI thread's events go on.
#include "FakeBackend.h"
#include "GuiDriver.h"

#include "gui/presenters/ConnectionState.h"
#include "gui/presenters/FrameLifecycle.h"
#include "platform/IniProfile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using gui::FrameLifecycle;

// Each callback of the view adds a line to told_, and the tests compare the whole list. A step
// that is missing, doubled or out of order therefore fails. Tests clear told_ between phases to
// look at one phase alone.
class FrameLifecycleTest : public testing::Test {
 protected:
  // The callbacks are given by position, so their order must match the members of
  // FrameLifecycle::View. Several have the same signature, and two of those swapped would still
  // compile.
  FrameLifecycle::View view() {
    // The returned callback keeps its own copy of the text, since the reference passed to say does
    // not outlive the call.
    const auto say = [this](const QString& what) { return [this, what] { told_ << what; }; };
    return {[this](const QString& text) { told_ << QStringLiteral("status ") + text; },
            [this](const char* text) { told_ << QStringLiteral("splash ") + QString::fromLatin1(text); },
            say(QStringLiteral("closing splash")),
            say(QStringLiteral("store positions")),
            [this](std::function<void(bool)> checked) {
              told_ << QStringLiteral("check");
              if (holdCheck_) {
                heldCheck_ = std::move(checked);
              } else {
                // Answers inside the call, so start() already knows the outcome when it returns.
                // With holdCheck_ set it returns before the outcome is known.
                checked(checkFindsError_);
              }
            },
            [this](bool on) { told_ << (on ? QStringLiteral("monitor on") : QStringLiteral("monitor off")); },
            [this](int state) { told_ << QStringLiteral("state %1").arg(state); },
            say(QStringLiteral("timer 7")),
            say(QStringLiteral("timer 7 gone")),
            say(QStringLiteral("close later")),
            say(QStringLiteral("stopped")),
            say(QStringLiteral("refresh")),
            say(QStringLiteral("before save")),
            say(QStringLiteral("reopen")),
            [this](const QString& text) { told_ << QStringLiteral("box ") + text; }};
  }
  // Runs the GUI thread's events until the closing save has reported.
  void waitForTheSave() {
    // The save reports through the GUI thread's events, so they must be run while waiting. If the
    // save does not finish in time the test fails here but goes on.
    EXPECT_TRUE(guitest::eventuallyWithEvents([this] { return !lifecycle_.saving(); }));
  }

  // Long enough for a test to ask a second close before the retry, and short enough not to slow
  // the run much.
  static constexpr std::chrono::milliseconds retryPause{300};
  guitest::FakeBackend backend_;
  bool checkFindsError_ = false;
  // The check's answer waits in heldCheck_ (its folders are still probed).
  bool holdCheck_ = false;
  std::function<void(bool)> heldCheck_;
  QStringList told_;
  gui::SettingsSaver saver_{backend_};
  // Stands last because it is given saver_ and callbacks that use the members above. The false
  // means that no start is wanted at start-up.
  FrameLifecycle lifecycle_{backend_, saver_, view(), false, retryPause};
};

TEST_F(FrameLifecycleTest, StartChecksFirstAndAnErrorOrARefusedStartKeepsProcessingOff) {
  struct Case {
    const char* name;
    bool checkError, engineStarts, connected;
    QStringList told;
  };
  // In the second row the engine would have started, so the error of the check alone keeps it off.
  // In the third the check passes and the engine says no. Both end with the same lines, without
  // "monitor on" or a state.
  const Case cases[] = {
      {"started", false, true, true,
       {"status Starting threads...", "store positions", "check", "monitor on",
        QStringLiteral("state %1").arg(gui::ConnectionState::connected), "status Vandrel running"}},
      {"an error of the configuration", true, true, false,
       {"status Starting threads...", "store positions", "check", "status Vandrel stopped"}},
      {"the engine refuses", false, false, false,
       {"status Starting threads...", "store positions", "check", "status Vandrel stopped"}},
  };
  for (const Case& c : cases) {
    checkFindsError_ = c.checkError;
    backend_.startResult = c.engineStarts;
    // Each row begins with an engine that does not run, whatever the row before left behind.
    backend_.running = false;
    told_.clear();
    EXPECT_EQ(lifecycle_.start(), c.connected) << c.name;
    EXPECT_EQ(lifecycle_.connected(), c.connected) << c.name;
    EXPECT_EQ(told_, c.told) << c.name;
  }
}

// The check answers only once its folders were probed: the start goes on
// then, Start/Stop meanwhile does nothing, and a close asked meanwhile keeps
// processing off.
TEST_F(FrameLifecycleTest, StartGoesOnWhenItsCheckAnswersAndNotAfterAClose) {
  holdCheck_ = true;
  // False here does not mean refused: starting() tells a start that still waits from one that
  // failed.
  EXPECT_FALSE(lifecycle_.start());
  EXPECT_TRUE(lifecycle_.starting());
  EXPECT_EQ(told_, (QStringList{"status Starting threads...", "store positions", "check"}));
  told_.clear();
  lifecycle_.startStop();
  EXPECT_TRUE(told_.isEmpty()) << "the start waits for its check";
  // Empties heldCheck_ before the answer is given, so the later ASSERT_TRUE can only be met by a
  // new check. The false means that no error was found.
  std::exchange(heldCheck_, nullptr)(false);
  EXPECT_FALSE(lifecycle_.starting());
  EXPECT_TRUE(lifecycle_.connected());
  EXPECT_EQ(told_.back(), QStringLiteral("status Vandrel running"));

  lifecycle_.startStop();
  lifecycle_.completeStop();
  ASSERT_FALSE(lifecycle_.connected());
  // Set by hand, so a true at the end can only come from the second start reaching the engine.
  backend_.running = false;
  lifecycle_.start();
  ASSERT_TRUE(heldCheck_);
  lifecycle_.closeAsked(true);
  std::exchange(heldCheck_, nullptr)(false);
  EXPECT_FALSE(lifecycle_.connected());
  EXPECT_FALSE(backend_.running) << "the close came first: processing was not started";
}

TEST_F(FrameLifecycleTest, AStopCompletesOnceAndStartWaitsForIt) {
  lifecycle_.start();
  told_.clear();
  // A stop has two halves. This one switches the monitor off, asks the engine to stop and sets the
  // timer; completeStop() does the rest once the threads are done. In between, the window is no
  // longer connected but the stop is pending.
  lifecycle_.startStop();
  EXPECT_FALSE(lifecycle_.connected());
  EXPECT_TRUE(lifecycle_.stopPending());
  EXPECT_EQ(backend_.stopRequests, 1);
  EXPECT_EQ(told_, (QStringList{"monitor off", "status Stopping threads...", "timer 7"}));
  told_.clear();
  lifecycle_.startStop();
  EXPECT_TRUE(told_.isEmpty()) << "the scheduler still runs: Start does nothing";
  lifecycle_.completeStop();
  EXPECT_EQ(told_, (QStringList{"timer 7 gone", QStringLiteral("state %1").arg(gui::ConnectionState::stopped),
                                "status Vandrel stopped", "stopped"}));
  told_.clear();
  // Two signals can report the end of the threads. The second must find nothing left to do, so the
  // engine's stop is completed once and nothing is told again.
  lifecycle_.completeStop();
  EXPECT_TRUE(told_.isEmpty()) << "code 9 after timer 7, or the other way round";
  EXPECT_EQ(backend_.stopsCompleted, 1);
}

TEST_F(FrameLifecycleTest, TheCloseWaitsForLoadingAndForTheWorkersThenSaves) {
  // The argument says whether loading is done. The close is refused but remembered, unlike the
  // close of a locked GUI, which leaves closing() false.
  EXPECT_FALSE(lifecycle_.closeAsked(false));
  EXPECT_TRUE(lifecycle_.closing()) << "closes once loaded";
  EXPECT_EQ(backend_.saves, 0);
  lifecycle_.start();
  // The start makes a save of its own. Waiting for it here keeps it apart from the closing save,
  // so the total of 2 at the end is one of each.
  EXPECT_TRUE(guitest::eventuallyWithEvents([this] { return backend_.saves == 1; }))
      << "the start saves off the window's thread";
  told_.clear();
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "splash Stopping threads", "monitor off",
                                "timer 7"}));
  EXPECT_EQ(backend_.stopRequests, 1);
  told_.clear();
  lifecycle_.completeStop();
  // While closing, the end of the stop asks for another close instead of telling the window its
  // stopped state, as it does after a plain Stop.
  EXPECT_EQ(told_, (QStringList{"timer 7 gone", "close later"}));
  told_.clear();
  // A full close takes three asks: the first stops the threads, this one starts the save, and the
  // last is let through. Each of the first two returns false and later leads to "close later".
  EXPECT_FALSE(lifecycle_.closeAsked(true)) << "the save runs on its worker";
  waitForTheSave();
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "before save", "close later"}));
  EXPECT_TRUE(lifecycle_.closeAsked(true)) << "the close the save asked for";
  // Still the four lines checked above, so the final ask tells the window nothing more.
  EXPECT_EQ(told_.size(), 4);
  EXPECT_EQ(backend_.ends, 1);
  EXPECT_EQ(backend_.saves, 2);
}

TEST_F(FrameLifecycleTest, ALockedGuiRefusesTheCloseUnlessTheSessionEnds) {
  backend_.locked = true;
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  EXPECT_FALSE(lifecycle_.closing());
  EXPECT_TRUE(told_.isEmpty());
  // Lifts the refusal although the GUI stays locked. The close then saves as usual, and the single
  // save counted below shows that the refused ask saved nothing.
  lifecycle_.endSession();
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  waitForTheSave();
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(backend_.saves, 1);
}

TEST_F(FrameLifecycleTest, AFailedSaveIsRetriedOnceThenTheWindowStaysOpenAndTheNextCloseSavesAgain) {
  // Both the first try and its retry fail. Failed tries count as saves, so the 3 at the end is
  // these two and the good one of the next close.
  backend_.failingSaves = 2;
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  waitForTheSave();
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "before save",
                                "splash Error saving retrying in 2 seconds", "splash Saving failed", "reopen",
                                "box Error saving", "refresh"}));
  // The failure takes the close back. If it stayed set, the window would be open but still count
  // as closing.
  EXPECT_FALSE(lifecycle_.closing());
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  waitForTheSave();
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(backend_.saves, 3);
}

// The GUI thread's events run while the save is held on its worker: a timer
// fires, a close asked then waits for the save, and the close completes
// once the save is let go.
TEST_F(FrameLifecycleTest, AHeldSaveLeavesTheEventsRunningAndTheCloseCompletesWhenItReports) {
  backend_.holdSave = true;
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  int ticks = 0;
  QTimer tick;
  tick.callOnTimeout([&ticks] { ++ticks; });
  tick.start(5);
  // The timer can only tick when this thread handles its events, so five ticks prove that the held
  // save does not block it.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&ticks] { return ticks >= 5; }));
  EXPECT_TRUE(lifecycle_.saving());
  EXPECT_FALSE(lifecycle_.closeAsked(true)) << "a second close waits for the save under way";
  // The backend counts a save only when it is let go. That the second ask began no other one shows
  // in the single "before save" below.
  EXPECT_EQ(backend_.saves, 0);
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "before save"}));
  backend_.holdSave = false;
  waitForTheSave();
  EXPECT_EQ(told_.last(), QStringLiteral("close later"));
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(backend_.ends, 1);
  EXPECT_EQ(backend_.saves, 1);
}

// The pause before the retry is a timer: a close asked meanwhile waits for
// the save under way instead of saving a second time beside it.
TEST_F(FrameLifecycleTest, ACloseAskedDuringThePauseBeforeTheRetryWaitsForIt) {
  backend_.failingSaves = 1;
  QElapsedTimer waited;
  waited.start();
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  // The fourth line is the notice of the retry, so reaching four lines means that the first save
  // has failed and the pause has begun.
  ASSERT_TRUE(guitest::eventuallyWithEvents([this] { return told_.size() >= 4; }));
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "before save",
                                "splash Error saving retrying in 2 seconds"}));
  waitForTheSave();
  // The clock started before the first save, so this is only a lower limit: the first try and the
  // pause together take at least 300 ms.
  EXPECT_GE(waited.elapsed(), retryPause.count()) << "the pause lasts its time";
  EXPECT_EQ(told_.last(), QStringLiteral("close later"));
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(backend_.ends, 1);
  // The failed save and its retry. A third would mean that the close asked during the pause had
  // saved by itself.
  EXPECT_EQ(backend_.saves, 2);
}

TEST_F(FrameLifecycleTest, ExitWithoutSavingEndsProcessingAndSavesNothing) {
  lifecycle_.exitWithoutSaving();
  // Let through at the first ask, since there is no save on a worker to wait for.
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(backend_.ends, 1);
  EXPECT_EQ(backend_.saves, 0);
}

TEST_F(FrameLifecycleTest, TheStartAskedForAtStartUpGivesWayToAClose) {
  // A second lifecycle on the same backend and saver, this time with a start wanted. It is never
  // started, so it does not disturb lifecycle_.
  FrameLifecycle automatic(backend_, saver_, view(), true);
  EXPECT_TRUE(automatic.startWanted());
  automatic.endSession();
  EXPECT_FALSE(automatic.startWanted());
}

// The window hands over what its widgets show; the mirror archive's number
// is written only when the engine has one, the autostart mode always.
TEST_F(FrameLifecycleTest, TheCloseWritesTheWindowsEntriesAndTheEnginesNumbers) {
  for (const std::optional<unsigned long> mirror : {std::optional<unsigned long>(), std::optional<unsigned long>(42)}) {
    // A new folder for each round, so the profile starts empty and an entry found in it was
    // written in that round.
    QTemporaryDir folder;
    platform::IniProfile profile(folder.filePath(QStringLiteral("Vandrel.ini")));
    backend_.mirrorNumber = mirror;
    gui::ColumnWidths widths;
    widths[0] = {10, 20};
    // The rectangle is given as left, top, right, bottom but written with right before top: 40,
    // 30, 940, 630 becomes "left=40 right=940 top=30 bottom=630". The three numbers after it
    // become SortAscending, SortCol and GroupByProject.
    lifecycle_.writeClosingEntries(profile, {{40, 30, 940, 630}, {0, 3, 1}, widths});
    const auto entry = [&profile](const char* section, const char* key) {
      // The default "none" tells an entry that was not written from one that was written empty.
      return profile.getString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("none"));
    };
    EXPECT_EQ(entry("ScreenCoordinates", "rect"), QStringLiteral("left=40 right=940 top=30 bottom=630"));
    EXPECT_EQ(entry("Monitor", "value"), QStringLiteral("SortAscending=0 SortCol=3 GroupByProject=1"));
    EXPECT_EQ(entry("Monitor", "activeColumnWidth"), QStringLiteral("10 20"));
    EXPECT_EQ(entry("Settings", "mirrorarchivefilenumber"), mirror ? QStringLiteral("42") : QStringLiteral("none"));
    EXPECT_EQ(entry("Autostart", "value"), QStringLiteral("0"));
  }
}

}  // namespace
