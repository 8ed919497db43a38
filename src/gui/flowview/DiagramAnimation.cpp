/*
 * Builds the picture lists for animated boxes and moves a NodeFrames through them, and also picks
 * and draws the state pictures of flow tabs. Frame 0 of a list is the plain picture and index 0
 * means standing still, so an animation runs from frame 1 onwards. Starting an alert replaces the
 * list but keeps its frame 0, which is what stopping returns to. Nothing here owns a timer or a
 * widget: callers hold the NodeFrames and show the frame at its index.
 */
#include "gui/flowview/DiagramAnimation.h"

#include "model/flow/FlowGroup.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace gui {

namespace diagramanimation {

constexpr int orbitPositions = 30;
constexpr int fullSize = 24;
constexpr int smallestSize = 6;

}  // namespace diagramanimation

// Gives 48 steps: 30 at full size for one round, then 18 more along the same path while the size
// falls from 23 to 6.
std::vector<OrbitStep> busyOrbit() {
  using namespace diagramanimation;
  std::vector<QPoint> positions;
  for (int i = 0; i < orbitPositions; ++i) {
    const double angle = 2 * std::numbers::pi * i / orbitPositions;
    // The offsets keep the coordinates from going negative: i = 0 gives (40, 12) and i = 15 gives
    // (0, 12). At x = 40 a picture 24 wide ends at 64.
    positions.emplace_back(int(std::trunc(std::cos(angle) * 20)) + 20, int(std::trunc(std::sin(angle) * 12)) + 12);
  }
  std::vector<OrbitStep> steps;
  int size = fullSize;
  for (int q = 1; size >= smallestSize; ++q) {
    steps.push_back({positions[std::size_t(q % orbitPositions)], size});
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

// With 49 frames, a step from index 48 goes to 1 when looping, which skips the plain picture, and
// otherwise to 0, which ends the animation.
bool stepFrames(NodeFrames& node) {
  if (node.index == 0 || node.frames.empty()) return false;
  ++node.index;
  if (node.index >= int(node.frames.size())) {
    node.index = node.loop ? 1 : 0;
    if (!node.loop) node.phase = NodeFrames::phaseNone;
  }
  return true;
}

const std::array<int, 33>& alertAlphaLimits() {
  // Up to full red and down again (80 comes before 90 on the way down).
  static constexpr std::array<int, 33> limits = {0,   30,  50,  70,  80,  100, 120, 130, 140, 150, 160,
                                                 170, 180, 200, 220, 240, 255, 220, 200, 190, 180, 170,
                                                 160, 150, 140, 130, 100, 80,  90,  70,  40,  30,  20};
  return limits;
}

// The fill has alpha 120 and the outline 255, so limits above 120 change only the outline.
QImage alertOverlay() {
  QImage overlay(64, 48, QImage::Format_ARGB32);
  overlay.fill(Qt::transparent);
  QPainter p(&overlay);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xE0, 0x10, 0x10, 255), 4));
  p.setBrush(QColor(0xFF, 0x20, 0x20, 120));
  p.drawRoundedRect(QRectF(2, 2, 60, 44), 6, 6);
  return overlay;
}

std::vector<QImage> alertFrames(const QImage& plain, const QImage& overlay) {
  // This format stores colours not multiplied by alpha, so the loop below can lower alpha and
  // leave red, green and blue as they are.
  const QImage source = overlay.convertToFormat(QImage::Format_ARGB32);
  std::vector<QImage> frames{plain};
  for (const int limit : alertAlphaLimits()) {
    // Each frame starts from the full overlay, because the limits rise as well as fall and a
    // capped alpha could not grow back.
    QImage capped = source.copy();
    for (int y = 0; y < capped.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(capped.scanLine(y));
      for (int x = 0; x < capped.width(); ++x) {
        if (qAlpha(line[x]) > limit) line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), limit);
      }
    }
    QImage frame(64, 48, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.drawImage(QPointF(0, 0), plain);
    painter.drawImage(QPointF(0, 0), capped);
    painter.end();
    frames.push_back(std::move(frame));
  }
  return frames;
}

bool startAlertFrames(NodeFrames& node, const QImage& overlay) {
  // A running alert is left alone, so repeated calls do not restart the fade.
  if (node.phase == NodeFrames::phaseAlert && node.frames.size() > 1 && node.index != 0) return false;
  if (node.frames.empty()) return false;
  node.frames = alertFrames(node.frames.front(), overlay);
  node.loop = true;
  node.phase = NodeFrames::phaseAlert;
  node.image = -1;
  node.index = 1;
  return true;
}

// A busy animation is not touched, as its phase differs.
bool stopAlertFrames(NodeFrames& node) {
  if (node.phase != NodeFrames::phaseAlert) return false;
  node.frames.resize(1);
  node.index = 0;
  node.phase = NodeFrames::phaseNone;
  node.loop = false;
  return true;
}

int tabState(const FlowGroup& flow, bool processingRuns) {
  if (flow.stopped) return 2;
  return processingRuns ? 0 : 1;
}

// The alert picture takes turns with the normal state, even for a stopped flow.
int blinkingTabState(const FlowGroup& flow, bool processingRuns, int counter) {
  if (flow.hasAlert() && counter % 2 == 1) return 3;
  return tabState(flow, processingRuns);
}

QImage tabStateImage(int state) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  switch (state) {
    case 0: p.setBrush(QColor(0x2E, 0xA0, 0x3C)); p.setPen(Qt::darkGreen); p.drawEllipse(QRectF(2, 2, 12, 12)); break;
    case 1: p.setBrush(QColor(0xA0, 0xA0, 0xA0)); p.setPen(Qt::darkGray); p.drawEllipse(QRectF(2, 2, 12, 12)); break;
    case 2: p.setBrush(QColor(0xD0, 0x30, 0x30)); p.setPen(Qt::darkRed); p.drawRect(QRectF(3, 3, 10, 10)); break;
    default:
      p.setBrush(QColor(0xF0, 0xC0, 0x20));
      p.setPen(Qt::black);
      p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 14), QPointF(1, 14)}));
      break;
  }
  return image;
}

}  // namespace gui
