/*
 * Makes a label act as a link: a left-button release inside it runs navigate(), which offers the
 * link and then the shown text to the opener, and visited_ picks the colour.
 */
#include "controls/CStaticLink.h"

#include "app/Logs.h"

#include <QApplication>
#include <QMouseEvent>

namespace controls {

CStaticLink::CStaticLink(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  colour();
}

void CStaticLink::setLink(const QString& link) {
  link_ = link;
  setToolTip(link);
}

void CStaticLink::setVisited(bool visited) {
  visited_ = visited;
  colour();
}

// A link that the opener refuses also falls through to the text. With no opener set, nothing is
// tried: it beeps and answers false.
bool CStaticLink::navigate() {
  for (const QString& candidate : {link_, text()}) {
    if (!candidate.isEmpty() && opener_ && opener_(candidate)) {
      setVisited(true);
      return true;
    }
  }
  QApplication::beep();
  debugLog("*** CStaticLink: can't navigate %s!", link_);
  return false;
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) navigate();
  QLabel::mouseReleaseEvent(event);
}

void CStaticLink::colour() {
  QPalette shown = palette();
  shown.setColor(QPalette::WindowText, visited_ ? visitedColor() : unvisitedColor());
  setPalette(shown);
}

}  // namespace controls
