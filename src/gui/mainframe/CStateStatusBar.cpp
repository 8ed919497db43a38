/*
 * Lays out five labels in a status bar and fills them with text or with a picture drawn in code.
 * Counter updates pass through the presenter, whose callback is setPaneText, so they arrive as
 * ordinary counted pane writes. The state picture takes its own path: showState compares the new
 * state with the last one and draws again on a change.
 */
#include "gui/mainframe/CStateStatusBar.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace gui {
namespace {

// The 0 is never applied: the constructor gives pane 0 the stretch instead of a fixed width.
constexpr std::array<int, CStateStatusBar::paneCount> paneWidths = {0, 100, 100, 50, 20};
constexpr int imageSize = 16;

// The four state pictures, drawn at 16 x 16.
QPixmap statePicture(int state) {
  QPixmap picture(imageSize, imageSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Runs from 1.5 to 14.5. The cross starts 1 further in, at 2.5, so its pen of width 3 reaches
  // out to 1.0 and is not clipped.
  const QRectF box(1.5, 1.5, imageSize - 3, imageSize - 3);
  switch (state) {
    case 0:
    case 1: {
      QRadialGradient shine(box.center() - QPointF(2, 2), imageSize / 2.0);
      const QColor colour = state == 0 ? QColor(30, 170, 40) : QColor(200, 30, 30);
      shine.setColorAt(0, colour.lighter(170));
      shine.setColorAt(1, colour);
      painter.setBrush(shine);
      painter.setPen(colour.darker(140));
      painter.drawEllipse(box);
      break;
    }
    case 2:
      painter.setPen(QPen(QColor(200, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(box.topLeft() + QPointF(1, 1), box.bottomRight() - QPointF(1, 1));
      painter.drawLine(box.topRight() + QPointF(-1, 1), box.bottomLeft() + QPointF(1, -1));
      break;
    // Every state but 0, 1 and 2 ends here, values outside 0-3 included.
    default: {
      QPainterPath triangle;
      triangle.moveTo(imageSize / 2.0, 1);
      triangle.lineTo(imageSize - 1, imageSize - 2);
      triangle.lineTo(1, imageSize - 2);
      triangle.closeSubpath();
      painter.setBrush(QColor(250, 200, 20));
      painter.setPen(QColor(120, 90, 0));
      painter.drawPath(triangle);
      painter.drawText(QRectF(0, 3, imageSize, imageSize - 4), Qt::AlignCenter, QStringLiteral("!"));
      break;
    }
  }
  return picture;
}

}  // namespace

CStateStatusBar::CStateStatusBar(QWidget* parent)
    : QStatusBar(parent), presenter_([this](int pane, const QString& text) { setPaneText(pane, text); }) {
  for (int pane = 0; pane < paneCount; ++pane) {
    panes_[pane] = new QLabel(this);
    if (pane == 0) {
      addWidget(panes_[pane], 1);
    } else {
      panes_[pane]->setFixedWidth(paneWidths[pane]);
      addPermanentWidget(panes_[pane]);
    }
  }
  panes_[0]->setToolTip(QStringLiteral("Vandrel Status"));
  panes_[3]->setToolTip(QStringLiteral("Time to next Quorvane poll"));
}

// `pane` is not checked and must be 0 to 4. The count rises even when the text is the same.
void CStateStatusBar::setPaneText(int pane, const QString& text) {
  panes_[pane]->setText(text);
  ++writes_[pane];
}

QString CStateStatusBar::paneText(int pane) const { return panes_[pane]->text(); }

void CStateStatusBar::showState(int state) {
  // state_ starts at -1, so the first state from 0 to 3 is drawn.
  if (state == state_) return;
  state_ = state;
  panes_[StatusBarPresenter::statePane]->setPixmap(statePicture(state));
}

}  // namespace gui
