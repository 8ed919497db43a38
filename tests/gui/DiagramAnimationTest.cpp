// The diagram's animation without a diagram: the busy orbit, frame steps,
// tab states and blinking, the progress text.
#include "gui/DiagramAnimation.h"

#include "model/FlowGroup.h"

#include <gtest/gtest.h>

using namespace gui;

namespace {

TEST(DiagramAnimation, TheBusyOrbitCirclesThenShrinks) {
  const std::vector<OrbitStep> orbit = busyOrbit();
  ASSERT_EQ(orbit.size(), 48u) << "30 frames at 24, then 23 down to 6";
  EXPECT_EQ(orbit[0].at, QPoint(39, 14)) << "frame 1: position 1 of 30";
  EXPECT_EQ(orbit[29].at, QPoint(40, 12)) << "frame 30: position 0";
  EXPECT_EQ(orbit[29].size, 24);
  EXPECT_EQ(orbit[30].size, 23);
  EXPECT_EQ(orbit[47].size, 6);
  const QImage plain(64, 48, QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(busyFrames(plain, QImage(24, 24, QImage::Format_ARGB32)).size(), 49u);
}

TEST(DiagramAnimation, FramesRunOnceOrLoop) {
  NodeFrames once{std::vector<QImage>(4), 1, false, 2, 8};
  EXPECT_TRUE(stepFrames(once));
  EXPECT_TRUE(stepFrames(once));
  EXPECT_EQ(once.index, 3);
  EXPECT_TRUE(stepFrames(once));
  EXPECT_EQ(once.index, 0) << "ends on the plain picture";
  EXPECT_EQ(once.phase, 0);
  EXPECT_FALSE(stepFrames(once));
  NodeFrames looping{std::vector<QImage>(3), 2, true, 1, 6};
  EXPECT_TRUE(stepFrames(looping));
  EXPECT_EQ(looping.index, 1);
}

TEST(DiagramAnimation, TabsShowTheFlowStateAndAlertsBlink) {
  FlowGroup flow;
  EXPECT_EQ(tabState(flow, true), 0);
  EXPECT_EQ(tabState(flow, false), 1);
  flow.stopped = true;
  EXPECT_EQ(tabState(flow, true), 2);
  flow.hasError = true;
  EXPECT_EQ(blinkingTabState(flow, true, 1), 3);
  EXPECT_EQ(blinkingTabState(flow, true, 2), 2);
}

TEST(DiagramAnimation, ProgressTextOfAnEmptyFileDoesNotFail) {
  EXPECT_EQ(progressText(QString(), 10, 5, 1), QString());
  EXPECT_EQ(progressText(QStringLiteral("a.pdf"), 2000, 1000, 10),
            QStringLiteral("a.pdf (2000 bytes)\n50% processed (100 kb/s)"));
  EXPECT_EQ(progressText(QStringLiteral("e.pdf"), 0, 0, 0), QStringLiteral("e.pdf (0 bytes)\n0% processed (0 kb/s)"));
}

}  // namespace
