/*
 * Computes the picture sequences that play inside a diagram box, the state shown on a flow's tab
 * and the text for a transfer's progress. busyFrames takes its path from busyOrbit and keeps the
 * plain picture as frame 0; stepFrames then moves a node's index through such frames, index 0
 * meaning at rest.
 */
#include "gui/DiagramAnimation.h"

#include "model/FlowGroup.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace gui {

namespace diagramanimation {

constexpr int orbitPositions = 30;
constexpr int fullSize = 24;
constexpr int smallestSize = 6;

}  // namespace diagramanimation

std::vector<OrbitStep> busyOrbit() {
  using namespace diagramanimation;
  std::vector<QPoint> positions;
  for (int i = 0; i < orbitPositions; ++i) {
    const double angle = 2 * std::numbers::pi * i / orbitPositions;
    // The offsets keep the ellipse in 0..40 by 0..24, so a 24-pixel picture stays within 64 x 48.
    positions.emplace_back(int(std::trunc(std::cos(angle) * 20)) + 20, int(std::trunc(std::sin(angle) * 12)) + 12);
  }
  std::vector<OrbitStep> steps;
  int size = fullSize;
  for (int q = 1; size >= smallestSize; ++q) {
    steps.push_back({positions[std::size_t(q % orbitPositions)], size});
    // Steps 1 to 30 keep size 24, then each is a pixel smaller, down to 6 at step 48.
    if (q >= orbitPositions) --size;
  }
  return steps;
}

std::vector<QImage> busyFrames(const QImage& plain, const QImage& picture) {
  std::vector<QImage> frames{plain};
  for (const OrbitStep& step : busyOrbit()) {
    QImage frame = plain.copy();
    QPainter painter(&frame);
    painter.drawImage(QRect(step.at, QSize(step.size, step.size)), picture);
    frames.push_back(std::move(frame));
  }
  return frames;
}

bool stepFrames(NodeFrames& node) {
  if (node.index == 0 || node.frames.empty()) return false;
  ++node.index;
  if (node.index >= int(node.frames.size())) {
    // A loop skips frame 0. Otherwise 49 frames end after index 48 at 0, and true still tells the
    // caller to draw that plain frame.
    node.index = node.loop ? 1 : 0;
    if (!node.loop) node.phase = 0;
  }
  return true;
}

int tabState(const FlowGroup& flow, bool processingRuns) {
  if (flow.stopped) return 2;
  return processingRuns ? 0 : 1;
}

int blinkingTabState(const FlowGroup& flow, bool processingRuns, int counter) {
  if (flow.hasError && counter % 2 == 1) return 3;
  return tabState(flow, processingRuns);
}

QString progressText(const QString& fileName, quint64 size, quint64 transferred, quint64 milliseconds) {
  if (fileName.isEmpty()) return {};
  const double percent = size == 0 ? 0.0 : double(transferred) * 100.0 / double(size);
  // Bytes per millisecond equal thousands of bytes per second: 500000 in 250 ms give 2000.
  const double rate = milliseconds == 0 ? 0.0 : double(transferred) / double(milliseconds);
  return QStringLiteral("%1 (%2 bytes)\n%3% processed (%4 kb/s)")
      .arg(fileName)
      .arg(size)
      .arg(percent, 0, 'f', 0)
      .arg(rate, 0, 'f', 0);
}

}  // namespace gui
