// Where each command goes, walked over the command table: every row has a
// handler and is routed to itself with its argument and its flow, a flow's
// command goes only with a flow, the Window menu's ids go to its row with
// the flow's index, and the menu's items read each row's rules.
#include "gui/presenters/FlowMenu.h"
#include "gui/presenters/FrameCommands.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using gui::MainCommandRow;

class FrameCommandsTest : public testing::Test {
 protected:
  FrameCommandsTest() : flow_(sample_.flow(QStringLiteral("Prepress"))) {}

  SampleFlow sample_;
  FlowGroup& flow_;
};

TEST_F(FrameCommandsTest, EveryRowHasAHandlerAndIsRoutedToItselfWithItsArgumentAndItsFlow) {
  for (const MainCommandRow& row : gui::mainCommands()) {
    SCOPED_TRACE(row.id);
    EXPECT_NE(row.handler, nullptr);
    if (row.id == gui::mainFirstFlow) continue;  // the Window menu's row: its own test
    const auto route = gui::routeMainCommand(row.id, &flow_);
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(route->row, &row);
    EXPECT_EQ(route->call.argument, row.argument);
    EXPECT_EQ(route->call.flow, &flow_);
    const auto withoutFlow = gui::routeMainCommand(row.id, nullptr);
    EXPECT_EQ(withoutFlow.has_value(), !row.needsFlow);
  }
}

TEST_F(FrameCommandsTest, TheWindowMenusIdsCarryTheFlowsIndexAndOtherIdsGoNowhere) {
  const std::pair<int, int> flows[] = {{gui::mainFirstFlow, 0}, {gui::mainFirstFlow + 3, 3}, {gui::mainLastFlow, 74}};
  for (const auto& [id, index] : flows) {
    const auto route = gui::routeMainCommand(id, nullptr);
    ASSERT_TRUE(route.has_value()) << id;
    EXPECT_EQ(route->row, gui::mainCommand(gui::mainFirstFlow));
    EXPECT_EQ(route->call.argument, index);
  }
  for (const int id : {gui::mainFirstFlow - 1, gui::mainLastFlow + 1, 0}) {
    EXPECT_FALSE(gui::routeMainCommand(id, &flow_).has_value()) << id;
  }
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

}  // namespace
