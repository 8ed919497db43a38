// The flow diagram's animation, without a diagram: the busy orbit of a box
// (a picture circling inside the box, then shrinking), the frame stepping of
// the 90 ms timer, the alert animation of a folder in error (a red overlay
// fading in and out), the flow tabs' states and the blinking of alerted flows.
// The flow view drives these from its timers; tests drive them directly.
// GUI thread only.
#pragma once

#include <QImage>
#include <QPoint>

#include <array>
#include <vector>

class FlowGroup;

namespace gui {

// Where frame `q` (from 1) of the busy orbit draws its picture, and how big.
struct OrbitStep {
  QPoint at;
  int size = 0;
};
std::vector<OrbitStep> busyOrbit();

// The frames of a box's busy animation: frame 0 the plain picture, then one
// per orbit step with `picture` drawn over it.
std::vector<QImage> busyFrames(const QImage& plain, const QImage& picture);

// A node's animation: its frames and the one shown (0: not animating).
struct NodeFrames {
  static constexpr int phaseNone = 0, phaseAlert = 1, phaseBusy = 2;
  std::vector<QImage> frames;
  int index = 0;
  bool loop = false;  // from the last frame back to frame 1
  int phase = phaseNone;
  int image = -1;     // the busy animation's picture
};
// One tick of the 90 ms timer; true when the shown frame changed.
bool stepFrames(NodeFrames& node);

// The alpha limits of the alert animation's frames, in order.
const std::array<int, 33>& alertAlphaLimits();
// The red overlay of a box in alert, 64 x 48.
QImage alertOverlay();
// The frames of a box's alert animation: frame 0 the plain picture, then per
// alpha limit a 64 x 48 ARGB copy of it with the overlay drawn over it, the
// overlay's alpha capped at the limit.
std::vector<QImage> alertFrames(const QImage& plain, const QImage& overlay);
// Starts the looping alert animation unless it runs already (then false);
// frames made before (another animation's) are dropped first.
bool startAlertFrames(NodeFrames& node, const QImage& overlay);
// Ends an alert animation on the plain picture; false when none ran.
bool stopAlertFrames(NodeFrames& node);

// The tab picture of a flow: 0 running while processing runs, 1 processing
// stopped, 2 flow stopped, 3 alert.
int tabState(const FlowGroup& flow, bool processingRuns);
// The tab picture at blink count `counter`: an alerted flow shows 3 on odd counts.
int blinkingTabState(const FlowGroup& flow, bool processingRuns, int counter);
// The 16 x 16 picture of a tab state (the flow tree shows state 3 on an alerted flow).
QImage tabStateImage(int state);

}  // namespace gui
