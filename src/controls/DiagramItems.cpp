/*
 * Draws the diagram's boxes, arrows and markers as graphics items and keeps their geometry in
 * step. Each box holds lists of its incoming and outgoing arrows; when it moves, the arrows
 * recompute their ends from the boxes' bounds. A move that does not come from code is first put to
 * the control, which can refuse it or shift it to the grid. A changed label text is only stored
 * and reported to the control; what gets painted is the label handed back later through
 * placeLabels or placeLabel. Bounding rectangles include those placed labels, so they are
 * announced before every change.
 */
#include "controls/DiagramItems.h"

#include "controls/DiagramControl.h"

#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace controls {

// drawLabel paints with this font, so code that measures a label must use it too, or the text will
// not fit its place.
QFont diagramLabelFont() {
  // Pixels, not points: the diagram is laid out in document pixels.
  QFont font;
  font.setPixelSize(10);
  return font;
}

namespace diagramitems {

// The head's rear corners lie this far back and 5 to the side, about 11.2 from the tip. The margin
// of 12 in DiagramArrow::boundingRect covers that; a longer head needs a wider margin.
constexpr double arrowHeadLength = 10.0;
constexpr double arrowWidth = 2.0;
// A colour this light gets a darker edge: it hardly shows on white.
constexpr int lightLuminance = 170;

// Where the line from the box's centre towards `towards` leaves the box.
QPointF borderPoint(const QRectF& box, const QPointF& towards) {
  const QPointF centre = box.center();
  const QPointF d = towards - centre;
  // With no direction to follow, as when two boxes share a centre, the centre itself is the
  // answer.
  if (std::abs(d.x()) < 1e-9 && std::abs(d.y()) < 1e-9) return centre;
  const double sx = std::abs(d.x()) > 1e-9 ? (box.width() / 2) / std::abs(d.x()) : 1e12;
  const double sy = std::abs(d.y()) > 1e-9 ? (box.height() / 2) / std::abs(d.y()) : 1e12;
  // The nearer side decides. For a 100 x 40 box centred at (50, 20) and a target at (250, 70), d
  // is (200, 50), sx 0.25 and sy 0.4, which gives (100, 32.5) on the right side. The cap of 1
  // keeps a target inside the box as it is instead of pushing it out to the border.
  const double s = std::min({sx, sy, 1.0});
  return centre + d * s;
}

void erase(std::vector<DiagramArrow*>& list, const DiagramArrow* arrow) {
  list.erase(std::remove(list.begin(), list.end(), arrow), list.end());
}

bool isLight(const QColor& colour) {
  // Weighted by how bright each channel looks: yellow (255, 255, 0) gives about 226 and is light,
  // pure green about 150 and is not.
  return 0.299 * colour.red() + 0.587 * colour.green() + 0.114 * colour.blue() > lightLuminance;
}

// The desktop's colours, so that a dark palette gets light text: the view's
// on screen, the application's when the diagram is rendered into a picture.
QPalette shownPalette(const QWidget* widget) { return widget ? widget->palette() : QGuiApplication::palette(); }

void drawLabel(QPainter& painter, const DiagramLabel& label, const QPalette& palette) {
  // An empty place means the label has not been placed, so nothing is drawn.
  if (label.place.isEmpty()) return;
  painter.setFont(diagramLabelFont());
  painter.setPen(palette.color(QPalette::Text));
  painter.drawText(label.place, Qt::AlignHCenter | Qt::AlignVCenter, label.shown);
}

QRectF withLabels(QRectF own, const DiagramLabel& first, const DiagramLabel& second) {
  for (const DiagramLabel* label : {&first, &second}) {
    if (!label->place.isEmpty()) own = own.united(label->place);
  }
  return own;
}

}  // namespace diagramitems

// ---------------------------------------------------------------- box

DiagramBox::DiagramBox(DiagramControl& control, const QRectF& bounds) : control_(control), size_(bounds.size()) {
  setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
  setZValue(1);
  // setPos reports to itemChange, which would ask the listener and align to the grid; the flag
  // holds that off while the box is put at its first position.
  placing_ = true;
  setPos(bounds.topLeft());
  placing_ = false;
}

DiagramBox::~DiagramBox() = default;

// Stores the text and asks for a new layout; the label on screen stays as it was until placeLabels
// delivers the new one.
void DiagramBox::setText(const QString& text) {
  text_ = text;
  control_.labelsChanged();
}

void DiagramBox::setSecondText(const QString& text) {
  secondText_ = text;
  control_.labelsChanged();
}

// Places are in the box's own coordinates, so the labels travel with it. They are part of
// boundingRect, hence the announcement before they change.
void DiagramBox::placeLabels(DiagramLabel text, DiagramLabel secondText) {
  prepareGeometryChange();
  textLabel_ = std::move(text);
  secondTextLabel_ = std::move(secondText);
}

void DiagramBox::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void DiagramBox::setFrameColour(const QColor& colour) {
  frame_ = colour;
  update();
}

void DiagramBox::setProgress(std::vector<double> bars) {
  // Clamped before the comparison, so going from 1.0 to 1.2 counts as no change and costs no
  // repaint.
  for (double& done : bars) done = std::clamp(done, 0.0, 1.0);
  if (bars == progress_) return;
  // boundingRect grows upwards as soon as there is at least one bar.
  prepareGeometryChange();
  progress_ = std::move(bars);
  update();
}

// Moves the box from code: no question to the listener and no grid, unlike a drag.
void DiagramBox::moveTo(const QPointF& topLeft) {
  placing_ = true;
  setPos(topLeft);
  placing_ = false;
  // setPos sends no notice when the position is unchanged; this call brings the arrows up to date
  // in that case too.
  arrowsFollow();
}

void DiagramBox::arrowsFollow() {
  for (DiagramArrow* arrow : incoming_) arrow->follow();
  for (DiagramArrow* arrow : outgoing_) arrow->follow();
  control_.labelsChanged();
}

QRectF DiagramBox::boundingRect() const {
  // The first bar is drawn at y = -4 with a pen 2 wide, so it reaches up to -5, beyond the usual
  // margin.
  const double above = progress_.empty() ? 2 : 6;
  return diagramitems::withLabels(QRectF(QPointF(0, 0), size_).adjusted(-2, -above, 2, 2), textLabel_, secondTextLabel_);
}

void DiagramBox::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) {
  const QPalette palette = diagramitems::shownPalette(widget);
  const QRectF own(QPointF(0, 0), size_);
  if (!picture_.isNull()) {
    painter->drawImage(own, picture_);
  } else {
    painter->setPen(QPen(palette.color(QPalette::Mid), 1));
    painter->setBrush(palette.color(QPalette::Button));
    painter->drawRect(own);
  }
  if (isSelected()) {
    painter->setBrush(Qt::NoBrush);
    if (frame_.isValid()) {
      painter->setPen(QPen(frame_, 2));
      painter->drawRect(own);
    } else {
      painter->setPen(QPen(QColor(0x30, 0x60, 0xD0), 1, Qt::DashLine));
      painter->drawRect(own.adjusted(-2, -2, 2, 2));
    }
  }
  for (std::size_t row = 0; row < progress_.size(); ++row) {
    // Bars are 3 apart, at -4, -1, 2 and so on: from the third on they run over the box itself.
    const double y = -4 + 3 * double(row);
    painter->setPen(QPen(QColor(0xFF, 0xFF, 0x00), 2));
    painter->drawLine(QPointF(0, y), QPointF(size_.width(), y));
    painter->setPen(QPen(QColor(0x00, 0x80, 0x00), 2));
    // The yellow line is the full length and the green one the part done. At zero the green line
    // is skipped, since the pen's square cap would still leave a dot.
    if (progress_[row] > 0) painter->drawLine(QPointF(0, y), QPointF(size_.width() * progress_[row], y));
  }
  if (expandable) {
    const QRectF mark(size_.width() - 9, size_.height() - 9, 9, 9);
    painter->setPen(QPen(palette.color(QPalette::Text), 1));
    painter->setBrush(palette.color(QPalette::Base));
    painter->drawRect(mark);
    painter->drawLine(QPointF(mark.left() + 2, mark.center().y()), QPointF(mark.right() - 2, mark.center().y()));
    // The horizontal stroke alone makes a minus; a collapsed box gets the second stroke, making a
    // plus.
    if (!expanded) {
      painter->drawLine(QPointF(mark.center().x(), mark.top() + 2), QPointF(mark.center().x(), mark.bottom() - 2));
    }
  }
  diagramitems::drawLabel(*painter, textLabel_, palette);
  diagramitems::drawLabel(*painter, secondTextLabel_, palette);
}

QVariant DiagramBox::itemChange(GraphicsItemChange change, const QVariant& value) {
  // Sent before the move, and the value returned becomes the new position: returning pos() refuses
  // the move, otherwise the wanted corner goes through the grid.
  if (change == ItemPositionChange && !placing_) {
    if (!control_.askBoxMoving(*this)) return pos();
    return control_.aligned(value.toPointF());
  }
  // Only now does the box report its new position, which the arrows need to compute their ends.
  if (change == ItemPositionHasChanged) arrowsFollow();
  return QGraphicsItem::itemChange(change, value);
}

void DiagramBox::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  if (expandable && event->button() == Qt::LeftButton && control_.editable()) {
    if (expanded) control_.collapse(*this);
    else control_.expand(*this);
  }
  // Told after any expanding or collapsing, and also when the box is not expandable or the diagram
  // is not editable.
  if (DiagramListener* listener = control_.listener()) listener->boxDoubleClicked(*this);
  event->accept();
}

// ---------------------------------------------------------------- arrow

DiagramArrow::DiagramArrow(DiagramBox& origin, DiagramBox& destination) : origin_(&origin), destination_(&destination) {
  setZValue(0);
  setFlags(ItemIsSelectable);
  // Being in both lists is what makes the arrow follow when either box moves.
  origin.outgoing_.push_back(this);
  destination.incoming_.push_back(this);
  follow();
}

// Reaches into both boxes, so an arrow must be destroyed before either of them. It also changes
// their lists: code that deletes arrows while walking such a list needs a copy.
DiagramArrow::~DiagramArrow() {
  diagramitems::erase(origin_->outgoing_, this);
  diagramitems::erase(destination_->incoming_, this);
}

void DiagramArrow::setOrigin(DiagramBox& box) {
  // Leaves the old box's list while origin_ still points to it. The arrow then goes to the end of
  // the new list, even when the box is the same one.
  diagramitems::erase(origin_->outgoing_, this);
  origin_ = &box;
  box.outgoing_.push_back(this);
  follow();
}

void DiagramArrow::setDestination(DiagramBox& box) {
  diagramitems::erase(destination_->incoming_, this);
  destination_ = &box;
  box.incoming_.push_back(this);
  follow();
}

void DiagramArrow::setColour(const QColor& colour) {
  colour_ = colour;
  update();
}

void DiagramArrow::setLabel(const QString& label) {
  label_ = label;
  // The arrow reaches the control through its origin box.
  origin_->control_.labelsChanged();
}

void DiagramArrow::placeLabel(DiagramLabel label) {
  prepareGeometryChange();
  labelPlace_ = std::move(label);
}

void DiagramArrow::setSecondText(const QString& text) {
  secondText_ = text;
  // This text appears only as a tooltip, so no label layout is needed.
  setToolTip(text);
}

void DiagramArrow::setPicture(const QImage& picture) {
  prepareGeometryChange();
  picture_ = picture;
}

void DiagramArrow::setDashed(bool dashed) { setLineStyle(dashed ? Qt::DashLine : Qt::SolidLine); }

void DiagramArrow::setLineStyle(Qt::PenStyle style) {
  lineStyle_ = style;
  update();
}

void DiagramArrow::setInnerPoints(const QPointF& first, const QPointF& second) {
  prepareGeometryChange();
  points_[1] = first;
  points_[2] = second;
  // Must be set before follow(), which would otherwise overwrite both points with the straight
  // line's thirds. From here on, moving a box shifts only the ends.
  ownShape_ = true;
  follow();
}

void DiagramArrow::straighten() {
  ownShape_ = false;
  follow();
}

// Recomputes the ends from the boxes' present bounds. The results are document coordinates used as
// item coordinates, which holds as long as the arrow's own position stays at (0, 0).
void DiagramArrow::follow() {
  prepareGeometryChange();
  origin_->control_.labelsChanged();
  const QRectF from = origin_->bounds();
  const QRectF to = destination_->bounds();
  // The ends aim at the neighbouring inner point when the shape is the
  // operator's, else straight at the other box.
  points_[0] = diagramitems::borderPoint(from, ownShape_ ? points_[1] : to.center());
  points_[3] = diagramitems::borderPoint(to, ownShape_ ? points_[2] : from.center());
  if (!ownShape_) {
    // Inner points at the thirds make the cubic a straight line: ends (0, 0) and (90, 30) give
    // (30, 10) and (60, 20).
    points_[1] = points_[0] + (points_[3] - points_[0]) / 3.0;
    points_[2] = points_[0] + (points_[3] - points_[0]) * 2.0 / 3.0;
  }
}

// The cubic Bézier formula for t from 0 to 1, matching curve(). At 0.5 the points weigh 1/8, 3/8,
// 3/8 and 1/8.
QPointF DiagramArrow::pointAt(double t) const {
  const double u = 1 - t;
  return points_[0] * (u * u * u) + points_[1] * (3 * u * u * t) + points_[2] * (3 * u * t * t) + points_[3] * (t * t * t);
}

QPainterPath DiagramArrow::curve() const {
  QPainterPath path(points_[0]);
  path.cubicTo(points_[1], points_[2], points_[3]);
  return path;
}

QRectF DiagramArrow::boundingRect() const {
  // A Bézier curve never leaves the rectangle around its control points, and the inner handles sit
  // on those points; the margin adds room for the head, the picture and the handles.
  return diagramitems::withLabels(curve().controlPointRect().adjusted(-12, -12, 12, 12), labelPlace_, {});
}

QPainterPath DiagramArrow::shape() const {
  QPainterPathStroker stroker;
  // The arrow can be hit up to 4 units either side of its curve, wider than the drawn line; its
  // label does not count.
  stroker.setWidth(8);
  return stroker.createStroke(curve());
}

void DiagramArrow::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) {
  const QPalette palette = diagramitems::shownPalette(widget);
  painter->setRenderHint(QPainter::Antialiasing);
  const double width = diagramitems::arrowWidth + (isSelected() ? 1 : 0);
  const Qt::PenStyle style = lineStyle_;
  const bool light = diagramitems::isLight(colour_);
  const QColor edge = light ? colour_.darker(170) : colour_;
  painter->setBrush(Qt::NoBrush);
  if (light) {
    // The edge under the line: a light line keeps its colour and still shows.
    painter->setPen(QPen(edge, width + 2, style, Qt::RoundCap));
    painter->drawPath(curve());
  }
  painter->setPen(QPen(colour_, width, style, Qt::RoundCap));
  painter->drawPath(curve());
  // The head points along the curve's last stretch.
  QPointF direction = points_[3] - points_[2];
  // When the second inner point lies on the tip there is no last stretch, so the head takes the
  // direction from end to end. If the ends coincide as well, no head is drawn.
  if (std::hypot(direction.x(), direction.y()) < 1e-6) direction = points_[3] - points_[0];
  const double length = std::hypot(direction.x(), direction.y());
  if (length > 1e-6) {
    const QPointF unit = direction / length;
    const QPointF normal(-unit.y(), unit.x());
    const QPointF tip = points_[3];
    const QPointF base = tip - unit * diagramitems::arrowHeadLength;
    painter->setPen(QPen(edge, 1));
    painter->setBrush(colour_);
    // For a tip at (100, 0) and an arrow running right, the other corners are (90, 5) and (90,
    // -5).
    painter->drawPolygon(QPolygonF({tip, base + normal * 5.0, base - normal * 5.0}));
  }
  const QPointF middle = pointAt(0.5);
  if (!picture_.isNull()) painter->drawImage(QRectF(middle - QPointF(8, 8), QSizeF(16, 16)), picture_);
  diagramitems::drawLabel(*painter, labelPlace_, palette);
  if (isSelected()) {
    painter->setPen(QPen(palette.color(QPalette::Text), 1));
    painter->setBrush(palette.color(QPalette::Base));
    // One handle per point, in the order of DiagramHandle, painted last so that nothing of the
    // arrow covers them.
    for (const QPointF& p : points_) painter->drawRect(QRectF(p - QPointF(3, 3), QSizeF(6, 6)));
  }
}

// ---------------------------------------------------------------- marker

DiagramMarker::DiagramMarker(const QImage& picture) : picture_(picture) {
  // Above the boxes (1) and the arrows (0). Taking no mouse buttons lets clicks through to the
  // item underneath.
  setZValue(3);
  setAcceptedMouseButtons(Qt::NoButton);
}

QRectF DiagramMarker::boundingRect() const { return QRectF(QPointF(0, 0), picture_.size()); }

void DiagramMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->drawImage(QPointF(0, 0), picture_);
}

}  // namespace controls
