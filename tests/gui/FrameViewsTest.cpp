// The switch between the flow window and the configuration window without
// a window: what each command shows, and the unconnected elements that
// leave the current flow before the diagram shows it again.
#include "FakeBackend.h"

#include "gui/mainframe/FrameViews.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

namespace {

using gui::FrameViews;

class FrameViewsBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return &sample.model; }

  SampleFlow sample;
};

class FrameViewsTest : public testing::Test {
 protected:
  FrameViewsTest()
      : flow_(backend_.sample.flow(QStringLiteral("Prepress"))),
        source_(backend_.sample.folder(QStringLiteral("/hot/in/"))),
        loose_(backend_.sample.folder(QStringLiteral("/hot/loose/"))),
        views_(backend_, {[this] { told_ << QStringLiteral("trees"); },
                          [this] { told_ << QStringLiteral("diagram pane %1").arg(flowElements()); },
                          [this] {
                            told_ << (views_.diagramShown() ? QStringLiteral("draw, diagram shown") : QStringLiteral("draw, trees shown"));
                          }}) {
    addFlowNode(flow_, source_);
    addFlowNode(flow_, loose_);
    backend_.sample.templateNode(source_, backend_.sample.definition(QStringLiteral("PDF"), QStringLiteral("pdf")));
    backend_.sample.model.currentFlow = &flow_;
  }

  int flowElements() const { return int(flow_.children().size()); }

  FrameViewsBackend backend_;
  FlowGroup& flow_;
  FolderNode& source_;
  FolderNode& loose_;
  QStringList told_;
  FrameViews views_;
};

TEST_F(FrameViewsTest, EachCommandShowsItsViewOnceAndOtherCommandsAreNotTheirs) {
  struct Step {
    int id;
    bool handled;
    QStringList told;
    bool diagramAfter;
  };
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
  ASSERT_EQ(flowElements(), 1);
  EXPECT_EQ(flow_.children().front(), &source_) << "the folder with a template stays";
  EXPECT_EQ(loose_.getFlow(), nullptr);
}

}  // namespace
