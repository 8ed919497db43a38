// The diagram's animation without a diagram: the busy orbit, frame steps,
// tab states and blinking, the progress text.
#include "gui/flowview/DiagramAnimation.h"

#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

using namespace gui;

namespace {

TEST(DiagramAnimation, TheBusyOrbitCirclesThenShrinks) {
  const std::vector<OrbitStep> orbit = busyOrbit();
  // 30 frames at full size and 18 shrinking ones, from 23 down to 6, make 48.
  ASSERT_EQ(orbit.size(), 48u) << "30 frames at 24, then 23 down to 6";
  EXPECT_EQ(orbit[0].at, QPoint(39, 14)) << "frame 1: position 1 of 30";
  EXPECT_EQ(orbit[29].at, QPoint(40, 12)) << "frame 30: position 0";
  EXPECT_EQ(orbit[29].size, 24);
  EXPECT_EQ(orbit[30].size, 23);
  EXPECT_EQ(orbit[47].size, 6);
  const QImage plain(64, 48, QImage::Format_ARGB32_Premultiplied);
  // One more than the orbit has steps, as the plain picture comes first.
  EXPECT_EQ(busyFrames(plain, QImage(24, 24, QImage::Format_ARGB32)).size(), 49u);
}

TEST(DiagramAnimation, FramesRunOnceOrLoop) {
  // Starts at frame 1 of 4, so the calls give 2, 3 and then 0. The third call still returns true
  // because the picture changed; the fourth finds nothing to do and returns false.
  NodeFrames once{std::vector<QImage>(4), 1, false, 2, 8};
  EXPECT_TRUE(stepFrames(once));
  EXPECT_TRUE(stepFrames(once));
  EXPECT_EQ(once.index, 3);
  EXPECT_TRUE(stepFrames(once));
  EXPECT_EQ(once.index, 0) << "ends on the plain picture";
  EXPECT_EQ(once.phase, 0);
  EXPECT_FALSE(stepFrames(once));
  // Starts on the last of 3 frames. A loop goes back to 1 and not to 0, since frame 0 holds the
  // plain picture.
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
  EXPECT_EQ(blinkingTabState(flow, true, 1), 2) << "a configuration error is no alert";
  flow.alert = true;
  // The alert state 3 shows on the odd count, and the even count shows the flow's ordinary state,
  // here 2 for stopped.
  EXPECT_EQ(blinkingTabState(flow, true, 1), 3);
  EXPECT_EQ(blinkingTabState(flow, true, 2), 2);
}

TEST(DiagramAnimation, AnAlertFadesThroughItsAlphaLimitsAndLoopsUntilStopped) {
  QImage plain(64, 48, QImage::Format_ARGB32);
  plain.fill(QColor(0, 0, 255));
  const QImage overlay = alertOverlay();
  const std::vector<QImage> frames = alertFrames(plain, overlay);
  // Frame n is drawn with limit n - 1: frame 17 uses `alertAlphaLimits()[16]`, which is 255, and
  // frame 1 uses the first limit, 0.
  ASSERT_EQ(frames.size(), 34u) << "frame 0 and one per alpha limit";
  EXPECT_EQ(alertAlphaLimits()[16], 255);
  EXPECT_EQ(alertAlphaLimits()[27], 80) << "80 before 90 on the way down";
  EXPECT_EQ(frames[1].pixelColor(32, 24), QColor(0, 0, 255)) << "limit 0: the overlay is invisible";
  const QColor peak = frames[17].pixelColor(3, 24);
  EXPECT_GT(peak.red(), 200) << "limit 255: the border is full red";
  EXPECT_LT(peak.blue(), 50);
  const QColor faint = frames[2].pixelColor(3, 24);
  EXPECT_GT(faint.blue(), faint.red()) << "limit 30: mostly the box shows through";
  for (const QImage& frame : frames) EXPECT_EQ(frame.size(), QSize(64, 48));

  // The node is in the middle of its busy animation, to show that an alert takes over from it at
  // once.
  NodeFrames node;
  node.frames = busyFrames(plain, QImage(24, 24, QImage::Format_ARGB32));
  node.index = 5;
  node.phase = NodeFrames::phaseBusy;
  ASSERT_TRUE(startAlertFrames(node, overlay));
  EXPECT_EQ(node.frames.size(), 34u) << "the busy frames are dropped";
  EXPECT_EQ(node.index, 1);
  // From frame 1, 32 ticks reach the last frame, 33, and the 33rd tick wraps round to 1.
  for (int tick = 0; tick < 33; ++tick) stepFrames(node);
  EXPECT_EQ(node.index, 1) << "the alert loops from frame 1";
  EXPECT_FALSE(startAlertFrames(node, overlay)) << "a running alert is not rebuilt";
  ASSERT_TRUE(stopAlertFrames(node));
  EXPECT_EQ(node.index, 0);
  ASSERT_EQ(node.frames.size(), 1u);
  // The plain picture comes through busy and alert frames unchanged.
  EXPECT_EQ(node.frames.front(), plain);
  EXPECT_FALSE(stopAlertFrames(node)) << "stopping twice does nothing";
}

}  // namespace
