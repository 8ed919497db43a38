// The end of loading without a window: the order of what the window is
// told, the failed load that leaves without saving, the start asked at
// start-up, the first start's guide and a close asked while loading.
#include "FakeBackend.h"

#include "gui/presenters/ConnectionState.h"
#include "gui/presenters/FrameLifecycle.h"
#include "gui/presenters/FrameStartup.h"
#include "gui/shared/MainFrameProfile.h"
#include "platform/IniProfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using gui::FrameLifecycle;
using gui::FrameStartup;

// Both views write into the one list told_, so the order between what the lifecycle says and what
// the start-up says can be compared too. Each test gets a new fixture with an empty profile, but
// the cases of a table share its profile and backend, so the loops reset what a case before may
// have left there.
class FrameStartupTest : public testing::Test {
 protected:
  // Stored positions and the monitor timer leave no entry in told_, so the expected lists need not
  // name them.
  FrameLifecycle::View lifecycleView() {
    FrameLifecycle::View view;
    view.status = [this](const QString& text) { told_ << QStringLiteral("status ") + text; };
    view.storePositions = [] {};
    view.checkConfiguration = [this](const std::function<void(bool)>& checked) {
      told_ << QStringLiteral("check");
      // The answer comes inside the call, so a start asked at start-up has gone as far as it can
      // before loadFinished returns. With false the start goes on: the table expects the connected
      // state right after "check".
      checked(false);
    };
    view.monitorTimer = [](bool) {};
    view.connectionState = [this](int state) { told_ << QStringLiteral("state %1").arg(state); };
    return view;
  }

  // The members are filled by position. Several of them take no argument and come from say, so two
  // of them swapped would still compile and show up as wrong words in told_.
  FrameStartup::View startupView() {
    // The inner lambda keeps its own copy of the text, because it is called long after the
    // argument of say is gone.
    const auto say = [this](const QString& what) { return [this, what] { told_ << what; }; };
    return {say(QStringLiteral("leave")),
            [this](const gui::MainFrameProfile& profile) {
              told_ << QStringLiteral("monitor grouped %1").arg(profile.monitorSettings().groupByProject);
            },
            [this](int state) { told_ << QStringLiteral("state %1").arg(state); },
            [this](const char* text) { told_ << QStringLiteral("splash ") + QString::fromLatin1(text); },
            [this](const gui::WindowRect& rect) {
              // Width and height are worked out from the edges: the rectangle 40, 30, 1240, 930 is
              // told as "show 40,30 1200x900".
              told_ << QStringLiteral("show %1,%2 %3x%4")
                           .arg(rect.left)
                           .arg(rect.top)
                           .arg(rect.right - rect.left)
                           .arg(rect.bottom - rect.top);
            },
            [this](const QString& question) {
              told_ << QStringLiteral("ask ") + question;
              return answer_;
            },
            say(QStringLiteral("install path")),
            [this](bool simple) { told_ << (simple ? QStringLiteral("front simple") : QStringLiteral("front advanced")); },
            say(QStringLiteral("counters")),
            say(QStringLiteral("missing components")),
            say(QStringLiteral("loaded")),
            say(QStringLiteral("first run guide")),
            say(QStringLiteral("close later"))};
  }

  // One whole end of loading on a new saver and lifecycle. Both are gone when it returns, so
  // whether the lifecycle was closing is copied to closingAfter_ for the test to read.
  void finish(bool succeeded, bool autoConnect) {
    gui::SettingsSaver saver(backend_);
    FrameLifecycle lifecycle(backend_, saver, lifecycleView(), autoConnect);
    if (closeWhileLoading_) {
      // A close asked before loadFinished is refused for the moment; the start-up must come back
      // to it, which the table sees as "close later" at the end of the list.
      EXPECT_FALSE(lifecycle.closeAsked(false));
    }
    FrameStartup(backend_, lifecycle, profile_, startupView()).loadFinished(succeeded);
    closingAfter_ = lifecycle.closing();
  }

  QTemporaryDir home_;
  // Built from the path of home_, so it has to stay declared after it.
  platform::IniProfile profile_{home_.filePath(QStringLiteral("Vandrel.ini"))};
  guitest::FakeBackend backend_;
  bool closeWhileLoading_ = false;
  bool answer_ = false;
  bool closingAfter_ = false;
  QStringList told_;
};

const QString startupStoppedState = QStringLiteral("state %1").arg(gui::ConnectionState::stopped);
const QString startupConnectedState = QStringLiteral("state %1").arg(gui::ConnectionState::connected);

// The start at start-up is asked for here, so that finding nothing running shows the failed load
// held it back.
TEST_F(FrameStartupTest, AFailedLoadLeavesWithoutSavingAndTouchesNothingElse) {
  // Gives the start-up a number it could hand on; with an empty profile the check on the engine's
  // mirror number would prove little.
  gui::MainFrameProfile(profile_).writeMirrorArchiveFileNumber(41);
  finish(false, true);
  EXPECT_EQ(told_, QStringList{"leave"});
  EXPECT_TRUE(closingAfter_) << "the close that follows ends the program without saving";
  EXPECT_FALSE(backend_.mirrorNumber) << "the engine takes nothing";
  EXPECT_FALSE(backend_.running) << "processing never starts";
}

// The lists are compared whole, so a step that is missing, doubled or out of place fails its case.
TEST_F(FrameStartupTest, EachStartUpTellsTheWindowItsStepsInOrder) {
  struct Case {
    const char* name;
    bool autoConnect;
    int firstRun;  // -1: no entry
    bool closeWhileLoading;
    QStringList told;
  };
  // The profile holds no window place and no monitor settings in this test, so "grouped 0" and
  // 10,10 1000x700 are what an empty profile gives.
  const QStringList shown = {"monitor grouped 0", startupStoppedState, "splash Drawing flow", "show 10,10 1000x700",
                             "install path"};
  const QStringList front = {"front advanced", "counters", "missing components", "loaded"};
  // In the table these steps stand between "install path" and the front's steps: the connection is
  // made before the front is told anything.
  const QStringList connect = {"splash Connecting to Quorvane", "status Starting threads...", "check", startupConnectedState,
                               "status Vandrel running"};
  const Case cases[] = {
      {"a later start", false, 1, false, shown + front},
      {"the first start", false, -1, false, shown + front + QStringList{"first run guide"}},
      {"FirstRun 0 is a first start", false, 0, false, shown + front + QStringList{"first run guide"}},
      {"started at start-up", true, 1, false, shown + connect + front},
      {"a close while loading wins over the start", true, 1, true, shown + front + QStringList{"close later"}},
      {"a close while loading on the first start", false, -1, true,
       shown + front + QStringList{"first run guide", "close later"}},
  };
  for (const Case& c : cases) {
    // The profile is kept from case to case, so the entry has to be removed for -1; otherwise the
    // value of the case before would still be read.
    if (c.firstRun >= 0) {
      profile_.writeInt(QStringLiteral("FirstRun"), QStringLiteral("value"), c.firstRun);
    } else {
      profile_.removeKey(QStringLiteral("FirstRun"), QStringLiteral("value"));
    }
    closeWhileLoading_ = c.closeWhileLoading;
    // The backend outlives the lifecycle of each case, so a start in one case would otherwise
    // carry over into the next.
    backend_.running = false;
    told_.clear();
    finish(true, c.autoConnect);
    EXPECT_EQ(told_, c.told) << c.name;
    EXPECT_EQ(closingAfter_, c.closeWhileLoading) << c.name;
  }
}

TEST_F(FrameStartupTest, TheLastSessionsWindowMonitorAndMirrorNumberComeBack) {
  // The values differ from what the empty profile gave in the table above, so none of them can
  // come back by default.
  gui::MainFrameProfile last(profile_);
  last.writeWindowRect({40, 30, 1240, 930});
  last.writeMonitorSettings({0, 2, 1});
  last.writeMirrorArchiveFileNumber(41);
  profile_.writeInt(QStringLiteral("FirstRun"), QStringLiteral("value"), 1);
  finish(true, false);
  EXPECT_TRUE(told_.contains(QStringLiteral("monitor grouped 1"))) << told_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(told_.contains(QStringLiteral("show 40,30 1200x900"))) << told_.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(backend_.mirrorNumber, 41ul);
}

}  // namespace

// The question and the count of conversions are checked apart: a question answered No must leave
// the count at 0.
TEST_F(FrameStartupTest, WaitingFilesOfEarlierVersionsAreConvertedOnlyOnYes) {
  const QString question = QStringLiteral(
      "ask Convert existing files waiting for statuscode to new format? New files automatically use new format");
  struct Case {
    const char* name;
    bool oldWaitFiles;
    bool answer;
    bool asked;
    int conversions;
  };
  // The first case would answer Yes, so a conversion or a question without old files shows up;
  // with No a count of 0 would say nothing.
  const Case cases[] = {
      {"none found asks nothing", false, true, false, 0},
      {"Yes converts them", true, true, true, 1},
      {"No leaves them", true, false, true, 0},
  };
  for (const Case& c : cases) {
    backend_.oldWaitFiles = c.oldWaitFiles;
    backend_.oldWaitFileConversions = 0;
    answer_ = c.answer;
    told_.clear();
    finish(true, false);
    EXPECT_EQ(told_.contains(question), c.asked) << c.name;
    EXPECT_EQ(backend_.oldWaitFileConversions, c.conversions) << c.name;
    // Asked once the flows are drawn, before the program folder's check.
    if (c.asked) {
      // The question must stand directly before the check, as at 4 and 5 in the list. Were
      // "install path" missing, its index of -1 would give -2 and fail as well.
      EXPECT_EQ(told_.indexOf(question), told_.indexOf(QStringLiteral("install path")) - 1) << c.name;
    }
  }
}
