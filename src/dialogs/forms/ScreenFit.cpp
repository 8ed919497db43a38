#include "dialogs/forms/ScreenFit.h"

#include "dialogs/forms/PanelLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace dialogs {

QRect fittedInto(QRect wanted, const QRect& available) {
  wanted.setSize(wanted.size().boundedTo(available.size()));
  if (wanted.right() > available.right()) wanted.moveRight(available.right());
  if (wanted.bottom() > available.bottom()) wanted.moveBottom(available.bottom());
  if (wanted.left() < available.left()) wanted.moveLeft(available.left());
  if (wanted.top() < available.top()) wanted.moveTop(available.top());
  return wanted;
}

QRect availableArea(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), largestDialog);
}

void fitDialog(QWidget& dialog) {
  dialog.ensurePolished();
  const QSize limit = largestDialog.boundedTo(availableArea(dialog).size());
  const QList<PanelScrollArea*> areas = dialog.findChildren<PanelScrollArea*>();
  if (!areas.isEmpty()) {
    // What the window holds beside the controls (buttons, tabs, page list)
    // comes off the limit; the rest is the controls' budget (a sheet's
    // pages share the room of the largest).
    const auto budget = [&] {
      QSize largest;
      for (const PanelScrollArea* area : areas) largest = largest.expandedTo(area->sizeHint());
      return (limit - (dialog.sizeHint() - largest)).expandedTo(QSize(0, 0));
    };
    QSize room = budget();
    // A screen narrower than the controls side by side: blocks go below
    // each other before the page would scroll sideways.
    bool wrapped = false;
    for (PanelScrollArea* area : areas) {
      const int around = area->sizeHint().width() - area->widget()->sizeHint().width();
      if (area->widget()->minimumSizeHint().width() + around > room.width() &&
          wrapBands(*area->widget(), room.width() - around)) {
        wrapped = true;
        area->updateGeometry();
      }
    }
    if (wrapped) {
      if (dialog.layout()) dialog.layout()->invalidate();
      room = budget();
    }
    for (PanelScrollArea* area : areas) area->setBudget(room);
  }
  dialog.resize(dialog.sizeHint().expandedTo(dialog.minimumSizeHint()).boundedTo(limit));
}

PanelScrollArea::PanelScrollArea(QWidget* panel, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidget(panel);
}

QSize PanelScrollArea::minimumSizeHint() const {
  return budget_.isValid() ? sizeHint().boundedTo(budget_) : QScrollArea::minimumSizeHint();
}

void PanelScrollArea::setBudget(QSize budget) {
  budget_ = budget;
  updateGeometry();
}

bool PanelScrollArea::eventFilter(QObject* watched, QEvent* event) {
  // Controls shown or hidden: the window asks again how large it should be.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

QSize PanelScrollArea::sizeHint() const {
  // Room for the vertical scroll bar a panel that does not fit brings along.
  const int frame = 2 * frameWidth();
  const QSize panel = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
  return panel + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
}

}  // namespace dialogs
