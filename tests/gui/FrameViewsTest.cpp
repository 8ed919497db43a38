// The switch between the flow window and the configuration window without
// a window: what each command shows, and the unconnected elements that
// leave the current flow before the diagram shows it again.
#include "FakeBackend.h"

#include "gui/presenters/FrameViews.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

namespace {

using gui::FrameViews;

// Puts the sample model behind the fake backend, so the views under test and the test's own checks
// work on the same flow and folders.
class FrameViewsBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return &sample.model; }

  SampleFlow sample;
};

// The flow holds one folder with a template and one without. flow_, source_ and loose_ refer into
// backend_, so backend_ is declared before them; views_ comes last because its callbacks use the
// other members.
class FrameViewsTest : public testing::Test {
 protected:
  FrameViewsTest()
      : flow_(backend_.sample.flow(QStringLiteral("Prepress"))),
        source_(backend_.sample.folder(QStringLiteral("/hot/in/"))),
        loose_(backend_.sample.folder(QStringLiteral("/hot/loose/"))),
        views_(backend_, {[this] { told_ << QStringLiteral("trees"); },
                          [this] { told_ << QStringLiteral("diagram pane %1").arg(flowElements()); },
                          [this] {
                            // Asks views_ while it is still switching, so the entry also tells
                            // whether the new view was already set when the drawing was asked for.
                            told_ << (views_.diagramShown() ? QStringLiteral("draw, diagram shown") : QStringLiteral("draw, trees shown"));
                          },
                          [this] { told_ << QStringLiteral("redraw"); },
                          [this](const FlowNode& element) { return select(QStringLiteral("box"), boxes_, element); },
                          [this](const FlowNode& element) { return select(QStringLiteral("arrow"), arrows_, element); },
                          [this](FlowGroup& flow, const FlowNode& element) {
                            told_ << QStringLiteral("trees select %1, %2").arg(flow.name, element.name);
                          }}) {
    addFlowNode(flow_, source_);
    addFlowNode(flow_, loose_);
    // The template is what connects source_; loose_ gets none and is therefore the one the return
    // to the diagram takes out.
    backend_.sample.templateNode(source_, backend_.sample.definition(QStringLiteral("PDF"), QStringLiteral("pdf")));
    backend_.sample.model.currentFlow = &flow_;
  }

  int flowElements() const { return int(flow_.children().size()); }
  // Answers as a diagram would: false for an element it does not draw, which lets showElement try
  // the arrows after the boxes. Elements are compared by address, not by name.
  bool select(const QString& kind, const std::vector<const FlowNode*>& drawn, const FlowNode& element) {
    if (std::find(drawn.begin(), drawn.end(), &element) == drawn.end()) return false;
    told_ << QStringLiteral("select %1 of %2").arg(kind, element.name);
    return true;
  }

  FrameViewsBackend backend_;
  FlowGroup& flow_;
  FolderNode& source_;
  FolderNode& loose_;
  QStringList told_;
  // What the diagram draws as boxes and as arrows.
  std::vector<const FlowNode*> boxes_;
  std::vector<const FlowNode*> arrows_;
  FrameViews views_;
};

// The steps run in turn on one FrameViews, so each starts from the view the step before left.
TEST_F(FrameViewsTest, EachCommandShowsItsViewOnceAndOtherCommandsAreNotTheirs) {
  struct Step {
    int id;
    bool handled;
    QStringList told;
    bool diagramAfter;
  };
  // The diagram is shown at first, so the first step tells nothing. On the return "diagram pane 1"
  // counts one element of two: the loose folder is already out when the pane is asked for.
  const Step steps[] = {
      {FrameViews::flowWindow, true, {}, true},
      {FrameViews::configurationWindow, true, {"trees"}, false},
      {FrameViews::configurationWindow, true, {}, false},
      {32871, false, {}, false},
      {FrameViews::flowWindow, true, {"diagram pane 1", "draw, diagram shown"}, true},
      {FrameViews::flowWindow, true, {}, true},
  };
  for (const Step& step : steps) {
    told_.clear();
    EXPECT_EQ(views_.command(step.id), step.handled) << step.id;
    EXPECT_EQ(told_, step.told) << step.id;
    EXPECT_EQ(views_.diagramShown(), step.diagramAfter) << step.id;
  }
}

TEST_F(FrameViewsTest, OnlyTheReturnToTheDiagramTakesTheUnconnectedFolderOutOfTheFlow) {
  views_.command(FrameViews::configurationWindow);
  EXPECT_EQ(flowElements(), 2) << "the trees show it";
  views_.command(FrameViews::flowWindow);
  // Stops the test here on a wrong count, because the next line reads the first child.
  ASSERT_EQ(flowElements(), 1);
  EXPECT_EQ(flow_.children().front(), &source_) << "the folder with a template stays";
  // The link from the folder back to its flow has to go too, not just its place among the
  // children.
  EXPECT_EQ(loose_.getFlow(), nullptr);
}

TEST_F(FrameViewsTest, AnErrorLinesElementIsSelectedInTheViewShown) {
  struct Case {
    const char* name;
    bool diagram;
    bool box;
    bool arrow;
    QStringList told;
  };
  // Each case says which lists hold source_. The last one puts it among the boxes to show that the
  // trees take no notice of what the diagram draws.
  const Case cases[] = {
      {"a folder's box", true, true, false, {"redraw", "select box of /hot/in/"}},
      {"an action's arrow", true, false, true, {"redraw", "select arrow of /hot/in/"}},
      {"the box before an arrow", true, true, true, {"redraw", "select box of /hot/in/"}},
      {"nothing drawn for it", true, false, false, {"redraw"}},
      {"the trees", false, true, false, {"trees select Prepress, /hot/in/"}},
  };
  for (const Case& c : cases) {
    // Switches before told_ is cleared, so what the switch itself tells is not counted for the
    // case.
    views_.command(c.diagram ? FrameViews::flowWindow : FrameViews::configurationWindow);
    boxes_.clear();
    arrows_.clear();
    if (c.box) boxes_.push_back(&source_);
    if (c.arrow) arrows_.push_back(&source_);
    told_.clear();
    views_.showElement(flow_, source_);
    EXPECT_EQ(told_, c.told) << c.name;
  }
}

}  // namespace
