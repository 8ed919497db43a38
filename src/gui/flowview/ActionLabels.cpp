/*
 * Draws the status lines of a folder box. actionLabelLines turns an action's settings into status
 * indexes with flags, statusLook resolves an index to a name and colours, and drawLabelLine paints
 * one line at the height labelLineHeight gives. The index and total passed to drawLabelLine place
 * the line among all that share the picture.
 */
#include "gui/flowview/ActionLabels.h"

#include "actions/ActionNode.h"
#include "gui/flowview/DiagramImages.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace gui {

namespace actionlabels {

constexpr int boxWidth = 64;
constexpr double startPoints = 7.0;

QColor colourOf(int colorRef, int alpha) {
  const auto value = unsigned(colorRef);
  // Red sits in the lowest byte: 0x0000FF is pure red, 0xFF0000 pure blue.
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), alpha);
}

}  // namespace actionlabels

std::vector<ActionLabelLine> actionLabelLines(const actions::ActionNode& action) {
  std::vector<ActionLabelLine> lines;
  // The move/copy kind's "wait for status" form (`waitstatusid`).
  if (action.waitForStatus) lines.push_back({action.waitStatusIndex, labelAwaited});
  if (action.setStatus == 1) {
    lines.push_back({action.statusIndex, 0});
  } else if (action.setStatus == 2) {
    const actions::prefixListType& list = action.statusPrefixes;
    if (list.useDefaultPrefix) lines.push_back({list.defaultEntry.targetIndex, labelFramed});
    for (const actions::prefixStruct& entry : *list.entries()) lines.push_back({entry.targetIndex, 0});
  }
  // The wait settings (`enablestatuswait`, `statuswaitid`).
  if (action.enableStatusWait) lines.push_back({action.statusWaitIndex, labelAwaited | labelWaitMark | labelFaint});
  return lines;
}

StatusLook statusLook(FlowModel& model, int index) {
  // The look is copied out while the lock is held, so drawing needs neither the lock nor the list.
  const std::lock_guard lock(model.quorvaneListsLock);
  if (index < 0 || std::size_t(index) >= model.statusCodes.size()) return {};
  const statusCodeType& code = *model.statusCodes[std::size_t(index)];
  return {code.name, actionlabels::colourOf(code.bgcolor, 255), actionlabels::colourOf(code.textcolor, 255)};
}

// Four lines need 48 and stay at 12; five would need 60 and get 48 / 5 = 9.
int labelLineHeight(int total) { return total * 12 < 52 ? 12 : 48 / std::max(total, 1); }

void drawLabelLine(QImage& picture, int index, int total, const ActionLabelLine& line, const StatusLook& look,
                   const DiagramImages& images) {
  const int height = labelLineHeight(total);
  const double top = index * height;
  const bool faint = (line.flags & labelFaint) != 0;
  QPainter p(&picture);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The text starts at 7 pt and shrinks until it fits the line and the box.
  QFont font(QStringLiteral("System"));
  font.setPointSizeF(actionlabels::startPoints);
  QFontMetricsF metrics(font);
  double scale = std::min(1.0, height / std::max(metrics.height(), 1.0));
  const double measured = metrics.horizontalAdvance(look.name);
  // A name 128 wide at scale 1 gets 64 / 128 = 0.5, so 3.5 pt. An empty name measures 0 and does
  // not reach the division.
  if (measured * scale > actionlabels::boxWidth) scale = actionlabels::boxWidth / measured;
  font.setPointSizeF(std::max(1.0, actionlabels::startPoints * scale));
  // Measured again, since glyph widths need not shrink in exact proportion to the point size.
  metrics = QFontMetricsF(font);
  const double width = std::min<double>(metrics.horizontalAdvance(look.name) + 1, actionlabels::boxWidth);
  const double left = (line.flags & labelAwaited) ? actionlabels::boxWidth - width : 0;
  const QRectF rect(left, top, width, height);
  QColor background = look.background;
  background.setAlpha(faint ? 100 : 150);
  QColor text = look.text;
  text.setAlpha(faint ? 180 : 255);
  p.fillRect(rect, background);
  p.setFont(font);
  p.setPen(text);
  p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, look.name);
  if (line.flags & labelAwaited) {
    // The waiting mark, never fully opaque: the box shows through.
    QImage mark = images.image(8).scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < mark.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(mark.scanLine(y));
      for (int x = 0; x < mark.width(); ++x) {
        // ARGB32 keeps colour and alpha apart, so alpha can be capped alone: 255 becomes 170, 90
        // stays 90.
        row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), std::min(qAlpha(row[x]), 170));
      }
    }
    p.drawImage(QPointF(44, 28), mark);
  }
  // Same corner as the waiting mark (44 + 20 = 64, 28 + 20 = 48), so this one is painted over it.
  if (line.flags & labelWaitMark) p.drawImage(QRectF(44, 28, 20, 20), images.image(12));
  if (line.flags & labelFramed) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
  }
}

}  // namespace gui
