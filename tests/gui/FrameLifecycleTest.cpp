// The window's start, stop and close without a window: the order of what
// the window is told, the stop that completes once, the close that waits
// for loading and for the workers, the lock, and the save with its retry.
#include "FakeBackend.h"

#include "gui/mainframe/ConnectionState.h"
#include "gui/mainframe/FrameLifecycle.h"

#include <gtest/gtest.h>

namespace {

using gui::FrameLifecycle;

class FrameLifecycleTest : public testing::Test {
 protected:
  FrameLifecycle::View view() {
    const auto say = [this](const QString& what) { return [this, what] { told_ << what; }; };
    return {[this](const QString& text) { told_ << QStringLiteral("status ") + text; },
            [this](const char* text) { told_ << QStringLiteral("splash ") + QString::fromLatin1(text); },
            say(QStringLiteral("closing splash")),
            say(QStringLiteral("store positions")),
            [this] {
              told_ << QStringLiteral("check");
              return checkFindsError_;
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
            [this](const QString& text) { told_ << QStringLiteral("box ") + text; },
            [this] {
              told_ << QStringLiteral("pause");
              if (duringPause_) duringPause_();
            }};
  }

  guitest::FakeBackend backend_;
  bool checkFindsError_ = false;
  QStringList told_;
  // What the window's events do while the lifecycle pauses before the retry.
  std::function<void()> duringPause_;
  FrameLifecycle lifecycle_{backend_, view(), false};
};

TEST_F(FrameLifecycleTest, StartChecksFirstAndAnErrorOrARefusedStartKeepsProcessingOff) {
  struct Case {
    const char* name;
    bool checkError, engineStarts, connected;
    QStringList told;
  };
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
    backend_.running = false;
    told_.clear();
    EXPECT_EQ(lifecycle_.start(), c.connected) << c.name;
    EXPECT_EQ(lifecycle_.connected(), c.connected) << c.name;
    EXPECT_EQ(told_, c.told) << c.name;
  }
}

TEST_F(FrameLifecycleTest, AStopCompletesOnceAndStartWaitsForIt) {
  lifecycle_.start();
  told_.clear();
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
  lifecycle_.completeStop();
  EXPECT_TRUE(told_.isEmpty()) << "code 9 after timer 7, or the other way round";
  EXPECT_EQ(backend_.stopsCompleted, 1);
}

TEST_F(FrameLifecycleTest, TheCloseWaitsForLoadingAndForTheWorkersThenSaves) {
  EXPECT_FALSE(lifecycle_.closeAsked(false));
  EXPECT_TRUE(lifecycle_.closing()) << "closes once loaded";
  EXPECT_EQ(backend_.saves, 0);
  lifecycle_.start();
  told_.clear();
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "splash Stopping threads", "monitor off",
                                "timer 7"}));
  EXPECT_EQ(backend_.stopRequests, 1);
  told_.clear();
  lifecycle_.completeStop();
  EXPECT_EQ(told_, (QStringList{"timer 7 gone", "close later"}));
  told_.clear();
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "before save"}));
  EXPECT_EQ(backend_.ends, 1);
  EXPECT_EQ(backend_.saves, 1);
}

TEST_F(FrameLifecycleTest, ALockedGuiRefusesTheCloseUnlessTheSessionEnds) {
  backend_.locked = true;
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  EXPECT_FALSE(lifecycle_.closing());
  EXPECT_TRUE(told_.isEmpty());
  lifecycle_.endSession();
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(backend_.saves, 1);
}

TEST_F(FrameLifecycleTest, AFailedSaveIsRetriedOnceThenTheWindowStaysOpenAndTheNextCloseSavesAgain) {
  backend_.failingSaves = 2;
  EXPECT_FALSE(lifecycle_.closeAsked(true));
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "before save",
                                "splash Error saving retrying in 2 seconds", "pause", "splash Saving failed", "reopen",
                                "box Error saving", "refresh"}));
  EXPECT_FALSE(lifecycle_.closing());
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(backend_.saves, 3);
}

// The window's events run during the pause: a close asked then waits for
// the save under way instead of saving a second time beside it.
TEST_F(FrameLifecycleTest, ACloseAskedDuringThePauseBeforeTheRetryWaitsForIt) {
  backend_.failingSaves = 1;
  bool closedDuringThePause = true;
  duringPause_ = [this, &closedDuringThePause] {
    told_ << QStringLiteral("close asked");
    closedDuringThePause = lifecycle_.closeAsked(true);
  };
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_FALSE(closedDuringThePause);
  EXPECT_EQ(told_, (QStringList{"closing splash", "splash Stopping Vandrel", "before save",
                                "splash Error saving retrying in 2 seconds", "pause", "close asked"}));
  EXPECT_EQ(backend_.ends, 1);
  EXPECT_EQ(backend_.saves, 2);
}

TEST_F(FrameLifecycleTest, ExitWithoutSavingEndsProcessingAndSavesNothing) {
  lifecycle_.exitWithoutSaving();
  EXPECT_TRUE(lifecycle_.closeAsked(true));
  EXPECT_EQ(backend_.ends, 1);
  EXPECT_EQ(backend_.saves, 0);
}

TEST_F(FrameLifecycleTest, TheStartAskedForAtStartUpGivesWayToAClose) {
  FrameLifecycle automatic(backend_, view(), true);
  EXPECT_TRUE(automatic.startWanted());
  automatic.endSession();
  EXPECT_FALSE(automatic.startWanted());
}

}  // namespace
