// What a rebuild of the diagram and a click on a flow's tab decide, without
// a window: the flow shown, its tabs, whether templates show, whether the
// diagram takes edits and animates, and the step of automatic places.
#include "gui/flowview/DiagramRefresh.h"
#include "model/SampleFlow.h"
#include "model/settings/RootSettings.h"

#include <gtest/gtest.h>

namespace {

// decideRefresh does more than compute a result: when the model has no current flow it also writes
// the first one into currentFlow, so both its return value and the model are checked.
TEST(DiagramRefresh, TheSettingsAndTheFlowsStateDecideWhatTheDiagramShowsAndTakes) {
  struct Case {
    const char* name;
    // Zero and negative distances give a step of 80, as 0 and -5 show in the cases below; positive
    // ones such as 40 and 120 pass through unchanged.
    int distance;
    bool showTemplates, animation, canEdit, locked;
    int step;
    bool templatesShown, editable;
  };
  // Templates show when the setting asks for them or when canEdit is set: the first and last rows
  // have the setting off and still show them. Edits need canEdit without the lock, so the last row
  // shows templates yet takes no edits.
  const Case cases[] = {
      {"stopped flow", 0, false, true, true, false, 80, true, true},
      {"running flow, templates hidden", 120, false, false, false, false, 120, false, false},
      {"running flow, templates shown", -5, true, false, false, false, 80, true, false},
      {"locked window", 40, false, true, true, true, 40, true, false},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh model, since the previous one ends with a current flow and this one
    // must start without any.
    SampleFlow sample;
    FlowGroup& first = sample.flow(QStringLiteral("Prepress"));
    FlowGroup& second = sample.flow(QStringLiteral("Proofs"));
    RootSettings settings;
    settings.flowdistance1 = c.distance;
    settings.flowshowtemplates = c.showTemplates;
    settings.flowanimation = c.animation;
    const gui::DiagramRefresh refresh = gui::decideRefresh(sample.model, settings, c.canEdit, c.locked, false);
    EXPECT_EQ(sample.model.currentFlow, &first) << c.name << ": none current, the first";
    EXPECT_EQ(refresh.flow, &first) << c.name;
    EXPECT_EQ(refresh.current, 0) << c.name;
    EXPECT_EQ(refresh.horizontalStep, c.step) << c.name;
    EXPECT_EQ(refresh.templatesShown, c.templatesShown) << c.name;
    EXPECT_EQ(refresh.editable, c.editable) << c.name;
    EXPECT_EQ(refresh.animated, c.animation) << c.name;
    ASSERT_EQ(refresh.tabs.size(), 2u) << c.name;
    EXPECT_EQ(refresh.tabs[1].name, QStringLiteral("Proofs")) << c.name;
    EXPECT_EQ(refresh.tabs[1].toolTip, second.getInfoText()) << c.name;

    sample.model.currentFlow = &second;
    EXPECT_EQ(gui::decideRefresh(sample.model, settings, c.canEdit, c.locked, false).current, 1) << c.name;
    EXPECT_EQ(sample.model.currentFlow, &second) << c.name << ": a current flow stays";
  }
}

TEST(DiagramRefresh, EachTabShowsItsFlowsStateAndAModelWithoutFlowsShowsNone) {
  SampleFlow sample;
  FlowGroup& stopped = sample.flow(QStringLiteral("Prepress"));
  stopped.stopped = true;
  sample.flow(QStringLiteral("Proofs"));
  RootSettings settings;
  // A flow's own stop outranks processing: the first tab keeps state 2 in both rounds, while the
  // second goes from 1 with processing off to 0 with it on.
  for (const bool runs : {false, true}) {
    const gui::DiagramRefresh refresh = gui::decideRefresh(sample.model, settings, false, false, runs);
    ASSERT_EQ(refresh.tabs.size(), 2u);
    EXPECT_EQ(refresh.tabs[0].state, 2) << runs << ": the flow stopped";
    EXPECT_EQ(refresh.tabs[1].state, runs ? 0 : 1) << runs << ": processing runs or not";
  }

  // Without flows nothing can become current, so a caller must be ready for a null flow and for -1
  // before using current as an index.
  SampleFlow empty;
  const gui::DiagramRefresh none = gui::decideRefresh(empty.model, settings, true, false, false);
  EXPECT_EQ(none.flow, nullptr);
  EXPECT_TRUE(none.tabs.empty());
  EXPECT_EQ(none.current, -1);
}

TEST(DiagramRefresh, ATabChoosesItsFlowUnlessTheWindowIsLocked) {
  SampleFlow sample;
  sample.flow(QStringLiteral("Prepress"));
  FlowGroup& second = sample.flow(QStringLiteral("Proofs"));
  struct Case {
    int index;
    bool locked;
    FlowGroup* chosen;
  };
  // With two flows, index 2 is one past the end and -1 lies before the start; both give null.
  // Index 1 is valid, and there the lock alone decides between the flow and null.
  for (const Case c : {Case{1, false, &second}, Case{1, true, nullptr}, Case{2, false, nullptr}, Case{-1, false, nullptr}}) {
    EXPECT_EQ(gui::flowOfTab(sample.model, c.index, c.locked), c.chosen) << c.index << ' ' << c.locked;
  }
}

}  // namespace
