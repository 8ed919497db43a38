/*
 * Keeps the full text apart from the visible one, which is cut again when the path, size or font
 * changes. The width hints come from the full text and the font, so a cut never shrinks the width
 * asked for. A new path is stored first, then coloured, cut and announced to the layout.
 */
#include "dialogs/forms/PathField.h"

#include <QEvent>
#include <QPalette>

#include <algorithm>

namespace dialogs {

namespace {
// Room for a usual path, or for the whole text up to a long one (a hint
// such as "(Click browse to select a folder)" reads whole); a longer one
// loses its middle.
constexpr int shownCharacters = 40;
constexpr int mostCharacters = 64;
}  // namespace

PathField::PathField(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setMargin(2);
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PathField::setPath(const QString& path, const QString& placeholder) {
  path_ = path;
  placeholder_ = placeholder;
  setToolTip(path);
  QPalette shown = palette();
  // The label draws its text in WindowText, so the field's colour goes into that role.
  shown.setColor(QPalette::WindowText, QPalette().color(path.isEmpty() ? QPalette::PlaceholderText : QPalette::Text));
  setPalette(shown);
  showElided();
  updateGeometry();
}

QSize PathField::sizeHint() const {
  const int letter = fontMetrics().averageCharWidth();
  const int whole = fontMetrics().horizontalAdvance(path_.isEmpty() ? placeholder_ : path_) + letter;
  // With letters averaging 7 pixels the range is 280 to 448: a 300-pixel text gets 307, a
  // 600-pixel one 448.
  const int room = std::clamp(whole, letter * shownCharacters, letter * mostCharacters);
  return {room + 2 * (margin() + frameWidth()), QLabel::sizeHint().height()};
}

QSize PathField::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * shownCharacters / 2, QLabel::minimumSizeHint().height()};
}

void PathField::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  showElided();
}

void PathField::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) showElided();
}

void PathField::showElided() {
  const QString& full = path_.isEmpty() ? placeholder_ : path_;
  const int room = contentsRect().width() - 2 * margin();
  const QString shown = fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(room, 0));
  // setText asks for a new layout, which can resize the label and lead back here; skipping an
  // unchanged text ends that round.
  if (shown != text()) setText(shown);
}

}  // namespace dialogs
