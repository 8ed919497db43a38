// The flow a right click on the flow tree or the tab strip is on, and the
// state of the menu shown for it, without a window.
#include "gui/presenters/FlowMenu.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

namespace {

// Two flows of the sample, with the folder made an element of the second. sample_ has to be
// declared first: members are initialised in declaration order, and the three references are
// looked up in it.
class FlowMenuTest : public testing::Test {
 protected:
  FlowMenuTest()
      : first_(sample_.flow(QStringLiteral("Prepress"))),
        second_(sample_.flow(QStringLiteral("Proofs"))),
        folder_(sample_.folder(QStringLiteral("/hot/in/"))) {
    addFlowNode(second_, folder_);
  }

  SampleFlow sample_;
  FlowGroup& first_;
  FlowGroup& second_;
  FolderNode& folder_;
};

TEST_F(FlowMenuTest, ATreeClickIsOnAFlowOnlyWhenItsElementIsOneOfTheFlows) {
  const FlowModel* model = &sample_.model;
  EXPECT_EQ(gui::flowOfTreeElement(model, &second_), &second_);
  EXPECT_EQ(gui::flowOfTreeElement(model, &first_), &first_);
  // Null means "not on a flow": the root and a folder are elements of the tree too, yet neither is
  // a flow.
  EXPECT_EQ(gui::flowOfTreeElement(model, &sample_.model.root()), nullptr) << "the root";
  EXPECT_EQ(gui::flowOfTreeElement(model, &folder_), nullptr) << "an element of a flow";
  EXPECT_EQ(gui::flowOfTreeElement(model, nullptr), nullptr) << "off an item";
  EXPECT_EQ(gui::flowOfTreeElement(nullptr, &second_), nullptr) << "before loading";
}

TEST_F(FlowMenuTest, ATabsFlowIsTheFlowAtItsIndex) {
  const FlowModel* model = &sample_.model;
  struct Case {
    int index;
    FlowGroup* flow;
  };
  // 0 and 1 are the two flows, 2 is one past the end, and -1 is what QTabBar::tabAt gives for a
  // point beside the tabs.
  const Case cases[] = {{0, &first_}, {1, &second_}, {2, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(gui::flowOfTab(model, c.index), c.flow) << c.index;
  EXPECT_EQ(gui::flowOfTab(nullptr, 0), nullptr);
}

TEST_F(FlowMenuTest, TheMenusStateFollowsTheFlow) {
  second_.stopped = true;
  second_.link = QStringLiteral("https://vandrel.example/");
  // The second argument comes back as gotoNeedsLink, here and in the next case, while the other
  // facts are read from the flow.
  const gui::FlowMenuState on = gui::flowMenuState(&second_, true);
  EXPECT_TRUE(on.onFlow);
  EXPECT_TRUE(on.flowStopped);
  EXPECT_TRUE(on.flowHasLink);
  EXPECT_TRUE(on.gotoNeedsLink);
  first_.stopped = false;
  const gui::FlowMenuState running = gui::flowMenuState(&first_, false);
  EXPECT_TRUE(running.onFlow);
  EXPECT_FALSE(running.flowStopped);
  EXPECT_FALSE(running.flowHasLink);
  EXPECT_FALSE(running.gotoNeedsLink);
  // Without a flow its facts read false, although the second argument is true.
  const gui::FlowMenuState off = gui::flowMenuState(nullptr, true);
  EXPECT_FALSE(off.onFlow);
  EXPECT_FALSE(off.flowStopped);
  EXPECT_FALSE(off.flowHasLink);
}

}  // namespace
