// Where each command goes, walked over the command table: every row reaches
// the handler it names with its argument and its flow, a flow's command
// runs only with a flow, the Window menu's ids carry the flow's index, the
// menu's items read each row's rules, and a window that leaves a row's
// handler unbound is refused.
#include "app/CWException.h"
#include "gui/mainframe/FlowMenu.h"
#include "gui/mainframe/FrameCommands.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using gui::FrameCommands;
using gui::MainCommandRow;
using Handlers = FrameCommands::Handlers;
using Field = Handlers::Handler Handlers::*;

struct Reached {
  Field handler;
  gui::MainCommandCall call;
};

class FrameCommandsTest : public testing::Test {
 protected:
  FrameCommandsTest() : flow_(sample_.flow(QStringLiteral("Prepress"))), commands_(recording()) {}

  Handlers recording() {
    Handlers handlers;
    for (const MainCommandRow& row : gui::mainCommands()) bind(handlers, row.handler);
    bind(handlers, &Handlers::selectFlow);
    return handlers;
  }
  void bind(Handlers& handlers, Field field) {
    handlers.*field = [this, field](const gui::MainCommandCall& call) { reached_.push_back({field, call}); };
  }

  SampleFlow sample_;
  FlowGroup& flow_;
  std::vector<Reached> reached_;
  FrameCommands commands_;
};

TEST_F(FrameCommandsTest, EveryRowReachesItsHandlerWithItsArgumentAndItsFlow) {
  for (const MainCommandRow& row : gui::mainCommands()) {
    SCOPED_TRACE(row.id);
    reached_.clear();
    commands_.run(row.id, &flow_);
    ASSERT_EQ(reached_.size(), 1u);
    EXPECT_TRUE(reached_[0].handler == row.handler);
    EXPECT_EQ(reached_[0].call.argument, row.argument);
    EXPECT_EQ(reached_[0].call.flow, &flow_);
    reached_.clear();
    commands_.run(row.id, nullptr);
    EXPECT_EQ(reached_.size(), row.needsFlow ? 0u : 1u);
  }
}

TEST_F(FrameCommandsTest, TheWindowMenusIdsCarryTheFlowsIndexAndOtherIdsDoNothing) {
  const std::pair<int, int> flows[] = {{gui::mainFirstFlow, 0}, {gui::mainFirstFlow + 3, 3}, {gui::mainLastFlow, 74}};
  for (const auto& [id, index] : flows) {
    reached_.clear();
    commands_.run(id, nullptr);
    ASSERT_EQ(reached_.size(), 1u);
    EXPECT_TRUE(reached_[0].handler == &Handlers::selectFlow);
    EXPECT_EQ(reached_[0].call.argument, index);
  }
  reached_.clear();
  for (const int id : {gui::mainFirstFlow - 1, gui::mainLastFlow + 1, 0}) commands_.run(id, &flow_);
  EXPECT_TRUE(reached_.empty());
}

TEST_F(FrameCommandsTest, EveryItemOfTheMenusHasItsRowAndReadsItsRules) {
  gui::MainMenuState states[4];
  states[1].schedulerRunning = states[1].connected = states[1].currentFlowStopped = true;
  states[2].flowWindow = false;
  states[2].simpleMode = states[2].guiLocked = states[2].autoSwitch = true;
  states[2].monitorView = 2;
  states[3].monitorView = 4;
  states[3].flowCount = 3;
  states[3].currentFlowHasLink = states[3].layoutUndoable = states[3].grouping = true;
  std::map<int, int> shown;
  for (const gui::MainMenuPopup& popup : gui::mainMenu()) {
    for (const gui::MainMenuItem& item : popup.items) {
      if (item.id == gui::menuSeparator) continue;
      ++shown[item.id];
      const MainCommandRow* row = gui::mainCommand(item.id);
      ASSERT_NE(row, nullptr) << item.id;
      EXPECT_EQ(item.text, row->text);
      EXPECT_EQ(item.prompt, row->tip);
      EXPECT_EQ(item.shortcut, row->shortcut);
      for (const gui::MainMenuState& state : states) {
        const gui::MainMenuItemState itemState = gui::mainMenuItemState(item, state);
        EXPECT_EQ(itemState.enabled, row->enabledWhen ? row->enabledWhen(state) : true) << item.id;
        EXPECT_EQ(itemState.checked, row->checkedWhen ? row->checkedWhen(state) : false) << item.id;
        EXPECT_EQ(itemState.text, row->textWhen ? row->textWhen(state) : row->text) << item.id;
      }
    }
  }
  for (const MainCommandRow& row : gui::mainCommands()) {
    EXPECT_EQ(shown[row.id], row.popup == gui::MainPopup::none ? 0 : 1) << row.id;
  }
  // A flow menu sends only commands the table routes.
  for (const gui::MainMenuItem& item : gui::flowContextMenu({true, false, true, false})) {
    EXPECT_NE(gui::mainCommand(item.id), nullptr) << item.id;
  }
}

TEST_F(FrameCommandsTest, AWindowThatLeavesAHandlerUnboundIsRefused) {
  Handlers handlers = recording();
  handlers.options = nullptr;
  try {
    FrameCommands refused(handlers);
    FAIL() << "accepted";
  } catch (const CWException& error) {
    EXPECT_TRUE(error.message().contains(QStringLiteral("&Options"))) << error.message().toStdString();
  }
  handlers = recording();
  handlers.selectFlow = nullptr;
  EXPECT_THROW(FrameCommands{handlers}, CWException);
}

}  // namespace
