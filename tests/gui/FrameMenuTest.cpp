// The main menu's state, its shortcut and lock rules, the flow a command
// acts on and the automatic switch, without a window.
#include "FakeBackend.h"

#include "app/CWException.h"
#include "gui/presenters/FrameMenu.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/RootSettings.h"

#include <gtest/gtest.h>

namespace {

using gui::FrameMenu;
using gui::MainMenuState;

// Without loaded, both the model and the settings are null, though sample and settings keep their
// values. A test can therefore set a value first and then show that it is not read.
class FrameMenuBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return loaded ? &sample.model : nullptr; }
  RootSettings* rootSettings() override { return loaded ? &settings : nullptr; }

  bool loaded = true;
  SampleFlow sample;
  RootSettings settings;
};

class FrameMenuTest : public testing::Test {
 protected:
  // The four callbacks give what the window shows, switch the timer, run a command and show a
  // message box. The last two share told_, so a failure must appear there after the command that
  // caused it.
  FrameMenuTest()
      : first_(backend_.sample.flow(QStringLiteral("Prepress"))),
        second_(backend_.sample.flow(QStringLiteral("Proofs"))),
        menu_(backend_, {[this] { return shown_; }, [this](bool on) { timer_.push_back(on); },
                         [this](int id, FlowGroup* flow) {
                           told_ << QStringLiteral("run %1 on %2").arg(id).arg(flow ? flow->name : QStringLiteral("none"));
                           // Thrown after the command is recorded. The text goes in as an argument
                           // and not as the format, so a percent sign in it would do no harm.
                           if (!failure_.isEmpty()) throwW("%s", failure_);
                         },
                         [this](const QString& text) { told_ << QStringLiteral("box ") + text; }}) {
    // The second flow is made current, so its index is 1 and a state that merely reports the first
    // flow is noticed.
    backend_.sample.model.currentFlow = &second_;
  }

  FrameMenuBackend backend_;
  FlowGroup& first_;
  FlowGroup& second_;
  FrameMenu::Shown shown_;
  std::vector<bool> timer_;
  QStringList told_;
  // Empty means that the command succeeds.
  QString failure_;
  FrameMenu menu_;
};

TEST_F(FrameMenuTest, TheWindowsViewsPassThroughUnchanged) {
  struct Case {
    FrameMenu::Shown shown;
  };
  // The last four rows each switch on a different one of the four flags at the end, so two of them
  // mixed up would fail.
  const Case cases[] = {
      {{true, false, 0, false, false, false, false}},
      {{false, true, 4, true, false, false, false}},
      {{false, true, 2, false, true, false, false}},
      {{false, true, 0, false, false, true, false}},
      {{false, true, 1, false, false, false, true}},
  };
  for (const Case& c : cases) {
    shown_ = c.shown;
    const MainMenuState state = menu_.state();
    EXPECT_EQ(state.connected, c.shown.connected);
    EXPECT_EQ(state.flowWindow, c.shown.flowWindow);
    EXPECT_EQ(state.monitorView, c.shown.monitorView);
    EXPECT_EQ(state.grouping, c.shown.grouping);
    EXPECT_EQ(state.filterBySelection, c.shown.filterBySelection);
    EXPECT_EQ(state.sortByPosition, c.shown.sortByPosition);
    EXPECT_EQ(state.layoutUndoable, c.shown.layoutUndoable);
  }
}

TEST_F(FrameMenuTest, EachDiagramSwitchComesFromItsOwnSetting) {
  struct Case {
    bool RootSettings::*setting;
    bool MainMenuState::*shown;
  };
  // Pairs a setting with the switch it must drive. A new diagram switch needs only a row here to
  // be checked against all the others.
  const Case cases[] = {
      {&RootSettings::showactionnames, &MainMenuState::showActionNames},
      {&RootSettings::flowanimation, &MainMenuState::useAnimation},
      {&RootSettings::flowshowtemplates, &MainMenuState::showTemplatesWhenStarted},
      {&RootSettings::showitemdescription, &MainMenuState::showItemDescriptions},
      {&RootSettings::simplemode, &MainMenuState::simpleMode},
  };
  for (const Case& on : cases) {
    // All settings are switched off, then one on, so exactly one switch may show. If two switches
    // read the same setting, the round for that setting finds both on.
    for (const Case& c : cases) backend_.settings.*c.setting = false;
    backend_.settings.*on.setting = true;
    const MainMenuState state = menu_.state();
    for (const Case& c : cases) EXPECT_EQ(state.*c.shown, c.setting == on.setting);
  }
}

TEST_F(FrameMenuTest, TheFlowsStateNamesTheCurrentFlowItsStopAndItsLink) {
  backend_.running = true;
  backend_.locked = true;
  MainMenuState state = menu_.state();
  EXPECT_TRUE(state.schedulerRunning);
  EXPECT_TRUE(state.guiLocked);
  EXPECT_EQ(state.flowCount, 2);
  EXPECT_EQ(state.currentFlowIndex, 1);
  EXPECT_FALSE(state.currentFlowStopped);
  EXPECT_FALSE(state.currentFlowHasLink);

  second_.stopped = true;
  second_.link = QStringLiteral("https://vandrel.example/proofs");
  state = menu_.state();
  EXPECT_TRUE(state.currentFlowStopped);
  EXPECT_TRUE(state.currentFlowHasLink);

  // second_ is still stopped and still has its link, so the false values below come from having no
  // current flow. The index -1 stands for none, as 0 is the first flow.
  backend_.sample.model.currentFlow = nullptr;
  state = menu_.state();
  EXPECT_EQ(state.currentFlowIndex, -1);
  EXPECT_FALSE(state.currentFlowStopped);
  EXPECT_FALSE(state.currentFlowHasLink);
}

TEST_F(FrameMenuTest, BeforeLoadingNoFlowIsCurrentAndTheSwitchShowsOff) {
  // Switched on before the model goes away, so the false in the state below is not just the value
  // it started with.
  menu_.toggleAutoSwitch();
  backend_.loaded = false;
  backend_.settings.simplemode = true;
  const MainMenuState state = menu_.state();
  EXPECT_EQ(state.flowCount, 0);
  EXPECT_EQ(state.currentFlowIndex, -1);
  EXPECT_FALSE(state.autoSwitch);
  EXPECT_FALSE(state.simpleMode) << "no settings read before loading";
  EXPECT_EQ(menu_.commandFlow(nullptr), nullptr);
}

TEST_F(FrameMenuTest, TheAutoSwitchTogglesItsTimerAndItsCheck) {
  menu_.toggleAutoSwitch();
  EXPECT_TRUE(menu_.autoSwitch());
  EXPECT_TRUE(menu_.state().autoSwitch);
  menu_.toggleAutoSwitch();
  EXPECT_FALSE(menu_.autoSwitch());
  EXPECT_FALSE(menu_.state().autoSwitch);
  // One call to the timer for each toggle, and reading the state in between adds none.
  EXPECT_EQ(timer_, (std::vector<bool>{true, false}));
}

TEST_F(FrameMenuTest, AShortcutRunsOnlyWhatThePopupWouldEnable) {
  struct Case {
    int id;
    bool running;
    bool runs;
  };
  // Options and the error check are off while the scheduler runs, Start/Stop stays on. A new flow
  // is refused in the last row because the scheduler runs and the current flow is not stopped.
  const Case cases[] = {
      {gui::mainOptions, false, true},
      {gui::mainOptions, true, false},
      {gui::mainCheckErrors, true, false},
      {gui::mainStartStop, true, true},
      {gui::mainNewFlow, true, false},
  };
  for (const Case& c : cases) {
    backend_.running = c.running;
    EXPECT_EQ(menu_.shortcutRuns({c.id, {}, {}}), c.runs) << c.id << " running " << c.running;
  }
  // The same as the last row except for the stopped flow, so that alone allows the new flow.
  backend_.running = true;
  second_.stopped = true;
  EXPECT_TRUE(menu_.shortcutRuns({gui::mainNewFlow, {}, {}})) << "the current flow is stopped";
}

TEST_F(FrameMenuTest, ALockedGuiRunsOnlyTheLockAndACommandTakesItsMenusFlowElseTheCurrent) {
  EXPECT_TRUE(menu_.runs(gui::mainOptions));
  backend_.locked = true;
  EXPECT_FALSE(menu_.runs(gui::mainOptions));
  EXPECT_FALSE(menu_.runs(gui::mainFirstFlow));
  EXPECT_TRUE(menu_.runs(gui::mainLockGui));
  // The choice of the flow does not look at the lock: the flow of the menu wins, and null falls
  // back to the current one. Refusing is left to runs().
  EXPECT_EQ(menu_.commandFlow(&first_), &first_);
  EXPECT_EQ(menu_.commandFlow(nullptr), &second_);
}

TEST_F(FrameMenuTest, ACommandRunsOnItsFlowUnlessLockedAndItsFailureIsShown) {
  struct Case {
    const char* name;
    bool locked;
    bool loaded;
    int id;
    bool fromFlowMenu;
    const char* failure;
    QStringList told;
  };
  // The number in each expected line is the row's id written out. Before loading the flow is
  // "none" although the sample still has a current one, because it is looked up through the model
  // that the backend withholds.
  const Case cases[] = {
      {"on the current flow", false, true, gui::mainStopFlow, false, "", {"run 32902 on Proofs"}},
      {"on the flow menu's flow", false, true, gui::mainStopFlow, true, "", {"run 32902 on Prepress"}},
      {"before loading", false, false, gui::mainOptions, false, "", {"run 32868 on none"}},
      {"refused while locked", true, true, gui::mainStopFlow, true, "", {}},
      {"the lock itself while locked", true, true, gui::mainLockGui, false, "", {"run 32912 on Proofs"}},
      {"a failure is shown",
       false,
       true,
       gui::mainStopFlow,
       false,
       "Flow Proofs has fatal error and cannot be started",
       {"run 32902 on Proofs", "box Flow Proofs has fatal error and cannot be started"}},
  };
  for (const Case& c : cases) {
    backend_.locked = c.locked;
    backend_.loaded = c.loaded;
    failure_ = QString::fromLatin1(c.failure);
    told_.clear();
    // The exception must not leave this call. In the last row it ends as a box with the same text,
    // after the line of the command.
    menu_.command(c.id, c.fromFlowMenu ? &first_ : nullptr);
    EXPECT_EQ(told_, c.told) << c.name;
  }
}

}  // namespace

TEST_F(FrameMenuTest, ALockedGuiRefusesOnlyTheTabStripsFlowMenu) {
  const std::vector<int> onFlow{gui::mainNewFlow,        gui::mainDeleteFlow,    gui::mainStopFlow,
                                gui::mainExportFlow,     gui::mainSetDescription, gui::mainDuplicateFlow,
                                gui::mainGotoLink,       gui::mainInsertBackground};
  std::vector<int> onTabWithoutLink = onFlow;
  // The tree and the tab strip are asked about the same flow, so the missing link command comes
  // from the strip and not from the flow.
  std::erase(onTabWithoutLink, int(gui::mainGotoLink));
  struct Case {
    const char* name;
    bool locked;
    bool fromTabs;
    bool onAFlow;
    std::vector<int> ids;
  };
  // Off a flow only the new flow is offered. The lock empties the strip's menu but leaves the
  // tree's whole, although command() still refuses an item such as mainStopFlow then.
  const Case cases[] = {
      {"the tree on a flow", false, false, true, onFlow},
      {"the tree off a flow", false, false, false, {gui::mainNewFlow}},
      {"a tab", false, true, true, onTabWithoutLink},
      {"the strip off a tab", false, true, false, {gui::mainNewFlow}},
      {"the tree while locked", true, false, true, onFlow},
      {"a tab while locked", true, true, true, {}},
      {"the strip off a tab while locked", true, true, false, {}},
  };
  for (const Case& c : cases) {
    backend_.locked = c.locked;
    std::vector<int> ids;
    for (const gui::MainMenuItem& item : menu_.flowMenu(c.onAFlow ? &first_ : nullptr, c.fromTabs)) ids.push_back(item.id);
    // Compares the order as well as the ids, so moving an item in the menu means moving it in
    // onFlow too.
    EXPECT_EQ(ids, c.ids) << c.name;
  }
}
