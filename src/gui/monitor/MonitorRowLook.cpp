/*
 * Gives a monitor row its tone, and each tone a picture and a background tint. rowTone() decides
 * by the row's kind, the shown view and, for a file in work, its state. The pictures are painted
 * once, when a MonitorRowLook is made, while tint() works its colour out at each call. Both start
 * from toneColour(), so disc and tint match.
 */
#include "gui/monitor/MonitorRowLook.h"

#include "gui/monitor/MonitorTexts.h"
#include "model/files/File.h"

#include <QPainter>
#include <QPixmap>

namespace gui {
namespace {

QColor toneColour(RowTone tone) {
  switch (tone) {
    case RowTone::active: return QColor(0x2E, 0xA0, 0x3C);
    case RowTone::waiting: return QColor(0xE0, 0xA0, 0x20);
    case RowTone::failed: return QColor(0xD0, 0x30, 0x30);
    case RowTone::finished: return QColor(0x30, 0x70, 0xC0);
    case RowTone::none: break;
  }
  return {};
}

// A disc in the tone's colour with a mark: a play triangle, a clock's hands,
// a cross, a tick. Drawn at twice the size so that it stays sharp when scaled.
QIcon toneIcon(RowTone tone) {
  if (tone == RowTone::none) return {};
  constexpr int size = 32;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(toneColour(tone).darker(130), 2));
  p.setBrush(toneColour(tone));
  p.drawEllipse(QRectF(3, 3, size - 6, size - 6));
  p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  switch (tone) {
    case RowTone::active:
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF({QPointF(12, 9), QPointF(24, 16), QPointF(12, 23)}));
      break;
    case RowTone::waiting:
      p.drawLine(QPointF(16, 16), QPointF(16, 9));
      p.drawLine(QPointF(16, 16), QPointF(21, 19));
      break;
    case RowTone::failed:
      p.drawLine(QPointF(11, 11), QPointF(21, 21));
      p.drawLine(QPointF(21, 11), QPointF(11, 21));
      break;
    case RowTone::finished:
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(10, 16.5), QPointF(14.5, 21), QPointF(22, 11)}));
      break;
    case RowTone::none:
      break;
  }
  return QIcon(pixmap);
}

// A file's state: in a worker's hands, stopped by an error, or waiting in a queue.
RowTone fileTone(const MonitorRow& row) {
  // Compared by address, not by text: only the very string failStateName() hands out counts. It is
  // asked before the state, because a file without template gets that name whatever state its
  // record holds, downloading apart.
  if (row.stateName == failStateName()) return RowTone::failed;
  if (row.state == fileRetryWait) return RowTone::failed;
  return fileHeldByWorker(row.state) ? RowTone::active : RowTone::waiting;
}

}  // namespace

RowTone rowTone(const MonitorRow& row, int view) {
  // Groups are settled before the view, so a group's row stays plain in the Failed, Finished and
  // Waiting views too.
  if (row.kind == MonitorRow::Kind::group) return RowTone::none;
  switch (view) {
    case viewFailed: return RowTone::failed;
    case viewFinished: return RowTone::finished;
    case viewWaiting: return RowTone::waiting;
    default: break;
  }
  switch (row.kind) {
    case MonitorRow::Kind::file: return fileTone(row);
    case MonitorRow::Kind::socketTransfer: return RowTone::active;
    case MonitorRow::Kind::waitFile: return RowTone::waiting;
    default: return RowTone::none;
  }
}

MonitorRowLook::MonitorRowLook() {
  for (const RowTone tone : {RowTone::active, RowTone::waiting, RowTone::failed, RowTone::finished}) {
    // The tone's number is its place in icons_. The place of none keeps a null icon, and a further
    // tone would need a larger array.
    icons_[std::size_t(tone)] = toneIcon(tone);
  }
}

QColor MonitorRowLook::tint(RowTone tone) const {
  QColor colour = toneColour(tone);
  // Of 255, 48 covers about 19% and 28 about 11%, so failed rows stand out more.
  if (colour.isValid()) colour.setAlpha(tone == RowTone::failed ? 48 : 28);
  return colour;
}

}  // namespace gui
