/*
 * Keeps a graphics scene of boxes, arrows between them and markers found by key, and turns mouse
 * gestures into changes to it. Canvas recognises the gestures and calls dragArrowHandle() and
 * drawArrow(), which ask the listener before they change an arrow. The scene owns the items;
 * boxes_, arrows_ and markers_ hold plain pointers, so deleting an item must also take it out of
 * its list. Label placement is queued by labelsChanged() and done for all items together in
 * layOutLabels(), which the picture exports run at once if it is still pending.
 */
#include "controls/DiagramControl.h"

#include "controls/DiagramItems.h"
#include "controls/DiagramLabels.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace controls {

namespace diagramcontrol {

constexpr int minimumZoom = 10;
constexpr int maximumZoom = 400;
constexpr int zoomStep = 25;
// In scene units, because it is compared with mapped points: at 200 % zoom it spans 12 window
// pixels.
constexpr double handleReach = 6.0;
constexpr double margin = 10.0;
// A longer text is cut in its middle (a folder path keeps both ends).
constexpr double widestLabel = 140.0;
// Below an arrow's middle, clear of its picture.
constexpr double arrowLabelDrop = 9.0;

// Takes out the pointer alone; deleting the item is left to the caller.
template <typename List, typename Item>
void eraseItem(List& list, Item* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Pictures are for anyone to look at.
bool writeAside(const QString& path, const QByteArray& data) {
  return platform::writeFileAtomically(path, data, platform::ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

}  // namespace diagramcontrol

struct DiagramControl::Scene {
  QGraphicsScene scene;
  QImage background;
  bool stretchBackground = false;
};

// The surface: mouse gestures that the scene's own item handling does not
// cover (new arrows, arrow handles, clicks reported to the listener).
class DiagramControl::Canvas final : public QGraphicsView {
 public:
  Canvas(DiagramControl& control, QGraphicsScene& scene) : QGraphicsView(&scene, &control), control_(control) {
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(RubberBandDrag);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

 protected:
  // The topmost box or arrow under a window point: markers are not hit.
  QGraphicsItem* itemUnder(const QPoint& point) const {
    // items() lists the topmost first, so the first one that is no marker is the answer.
    for (QGraphicsItem* item : items(point)) {
      if (!dynamic_cast<DiagramMarker*>(item)) return item;
    }
    return nullptr;
  }

  void mousePressEvent(QMouseEvent* event) override {
    const QPointF point = mapToScene(event->position().toPoint());
    QGraphicsItem* item = itemUnder(event->position().toPoint());
    auto* box = dynamic_cast<DiagramBox*>(item);
    auto* arrow = dynamic_cast<DiagramArrow*>(item);
    DiagramListener* listener = control_.listener();
    // Handles come first, so a selected arrow's handle can be grabbed even where it lies over a
    // box. Both gestures return early: neither the listener's click calls nor the scene see such a
    // press.
    if (event->button() == Qt::LeftButton && control_.editable()) {
      if (DiagramArrow* held = selectedArrowHandle(point, handle_)) {
        heldArrow_ = held;
        startRubber(held->points()[std::size_t(handle_)], point);
        return;
      }
      if (box && (event->modifiers() & Qt::ShiftModifier)) {
        newOrigin_ = box;
        startRubber(box->bounds().center(), point);
        return;
      }
    }
    if (listener) {
      if (box) listener->boxClicked(*box, event->button(), point);
      else if (arrow) listener->arrowClicked(*arrow, event->button(), point);
      else listener->backgroundClicked(event->button(), point);
    }
    // Other buttons are reported to the listener but not passed to the scene, so a right click
    // does not change the selection by itself.
    if (event->button() == Qt::LeftButton) QGraphicsView::mousePressEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    const QPointF point = mapToScene(event->position().toPoint());
    if (rubber_ && (heldArrow_ || newOrigin_)) {
      rubber_->setLine(QLineF(rubber_->line().p1(), point));
      bool allow = true;
      if (DiagramListener* listener = control_.listener()) {
        // A null arrow tells the listener that a new one is being drawn, and its free end counts
        // as the destination handle.
        if (heldArrow_) listener->arrowDragging(heldArrow_, heldArrow_->origin(), point, handle_, allow);
        else listener->arrowDragging(nullptr, *newOrigin_, point, destinationHandle, allow);
      }
      // Just feedback: the listener is asked again when the button is released, and that answer
      // counts.
      setCursor(allow ? Qt::CrossCursor : Qt::ForbiddenCursor);
      return;
    }
    QGraphicsView::mouseMoveEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    const QPointF point = mapToScene(event->position().toPoint());
    if (rubber_) {
      // Deleting the line also takes it out of the scene.
      rubber_.reset();
      unsetCursor();
      // Both pointers are emptied before the calls below, so none is left behind if the listener
      // deletes the item during them.
      DiagramArrow* held = std::exchange(heldArrow_, nullptr);
      DiagramBox* origin = std::exchange(newOrigin_, nullptr);
      if (held) control_.dragArrowHandle(*held, handle_, point);
      else if (origin) control_.drawArrow(*origin, point);
    } else {
      QGraphicsView::mouseReleaseEvent(event);
    }
    // Sent after a drop has taken effect, and also for releases that ended no gesture of this
    // class.
    if (DiagramListener* listener = control_.listener()) listener->mouseReleased();
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (auto* arrow = dynamic_cast<DiagramArrow*>(itemUnder(event->position().toPoint()))) {
      if (DiagramListener* listener = control_.listener()) listener->arrowDoubleClicked(*arrow);
      // A double click on an arrow stops here, with or without a listener.
      return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
  }

  void drawBackground(QPainter* painter, const QRectF& rect) override {
    painter->fillRect(rect, palette().color(QPalette::Base));
    const Scene& scene = *control_.scene_;
    if (scene.background.isNull()) return;
    // The picture covers the whole view, also where the view is larger than
    // the document; tiles keep their places at the document's corner.
    const QRectF covered = sceneRect().united(mapToScene(viewport()->rect()).boundingRect());
    if (scene.stretchBackground) {
      painter->drawImage(covered, scene.background);
      return;
    }
    const QPixmap tile = QPixmap::fromImage(scene.background);
    // fmod keeps the sign of the distance, so the size is added and the remainder taken again: for
    // a tile of 100, -30 gives 70 and 250 gives 50. The result stays from 0 up to the size, as the
    // tile offset needs.
    const auto phase = [](double distance, int size) { return std::fmod(std::fmod(distance, size) + size, size); };
    painter->drawTiledPixmap(covered, tile,
                             QPointF(phase(covered.left() - sceneRect().left(), tile.width()),
                                     phase(covered.top() - sceneRect().top(), tile.height())));
  }

 private:
  // A shown, selected arrow with one of its handles within reach of `point`.
  DiagramArrow* selectedArrowHandle(const QPointF& point, int& handle) const {
    for (DiagramArrow* arrow : control_.arrows()) {
      // An arrow that is not selected cannot be grabbed, so pressing near its ends is an ordinary
      // click.
      if (!arrow->isSelected() || !arrow->isVisible()) continue;
      for (int i = 0; i < DiagramArrow::pointCount; ++i) {
        const QPointF d = arrow->points()[std::size_t(i)] - point;
        if (std::hypot(d.x(), d.y()) <= diagramcontrol::handleReach) {
          handle = i;
          return arrow;
        }
      }
    }
    return nullptr;
  }

  void startRubber(const QPointF& from, const QPointF& to) {
    // Held here although the scene also knows it; resetting the pointer ends the gesture, and
    // rubber_ being set is what marks one as running.
    rubber_ = std::make_unique<QGraphicsLineItem>(QLineF(from, to));
    rubber_->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    rubber_->setZValue(10);
    scene()->addItem(rubber_.get());
  }

  DiagramControl& control_;
  std::unique_ptr<QGraphicsLineItem> rubber_;
  DiagramArrow* heldArrow_ = nullptr;
  DiagramBox* newOrigin_ = nullptr;
  int handle_ = 0;
};

DiagramControl::DiagramControl(QWidget* parent) : QWidget(parent), scene_(std::make_unique<Scene>()) {
  canvas_ = new Canvas(*this, scene_->scene);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(canvas_);
  scene_->scene.setSceneRect(document_);
  QObject::connect(&scene_->scene, &QGraphicsScene::selectionChanged, this, [this] {
    if (listener_) listener_->selectionChanged();
  });
}

DiagramControl::~DiagramControl() {
  // The listener and the label flag are set before clear(): its deletions then reach no listener,
  // and labelsChanged() returns at once instead of queuing work for a control that is going away.
  listener_ = nullptr;
  labelsPending_ = true;  // nothing to place any more
  clear();
}

DiagramBox& DiagramControl::createBox(const QRectF& bounds) {
  auto* box = new DiagramBox(*this, bounds);
  scene_->scene.addItem(box);
  boxes_.push_back(box);
  // The scene grows at once, while the labels wait for the queued layout, which grows it again if
  // they need more room.
  growDocument();
  labelsChanged();
  return *box;
}

DiagramArrow& DiagramControl::createArrow(DiagramBox& origin, DiagramBox& destination) {
  auto* arrow = new DiagramArrow(origin, destination);
  scene_->scene.addItem(arrow);
  arrows_.push_back(arrow);
  return *arrow;
}

void DiagramControl::forget(DiagramArrow& arrow) {
  diagramcontrol::eraseItem(arrows_, &arrow);
  delete &arrow;  // the scene lets go of a deleted item
}

void DiagramControl::forget(DiagramBox& box) {
  diagramcontrol::eraseItem(boxes_, &box);
  delete &box;
  labelsChanged();
}

// The arrows go before the box because each refers to the boxes at both its ends. The loops rely
// on a deleted arrow leaving the incoming and outgoing lists of its boxes; otherwise they would
// not end.
void DiagramControl::deleteBox(DiagramBox& box) {
  while (!box.incoming().empty()) forget(*box.incoming().back());
  while (!box.outgoing().empty()) forget(*box.outgoing().back());
  forget(box);
}

void DiagramControl::clear() {
  // Blocks the scene's signals, so that the listener gets no selectionChanged() while selected
  // items are being deleted.
  const QSignalBlocker quiet(&scene_->scene);
  while (!markers_.empty()) removeMarker(markers_.begin()->first);
  while (!arrows_.empty()) forget(*arrows_.back());
  while (!boxes_.empty()) forget(*boxes_.back());
}

DiagramMarker& DiagramControl::showMarker(std::uint64_t key, const QImage& picture, const QPointF& topLeft,
                                          const QString& text) {
  // A reference into the map: an unknown key gets a null entry here, which the assignment below
  // fills. For a known key the picture is ignored and just the place and the text are updated.
  DiagramMarker*& marker = markers_[key];
  if (!marker) {
    marker = new DiagramMarker(picture);
    scene_->scene.addItem(marker);
  }
  marker->setPos(topLeft);
  if (marker->toolTip() != text) marker->setToolTip(text);
  return *marker;
}

void DiagramControl::removeMarker(std::uint64_t key) {
  const auto found = markers_.find(key);
  if (found == markers_.end()) return;
  delete found->second;  // the scene lets go of a deleted item
  markers_.erase(found);
}

DiagramMarker* DiagramControl::marker(std::uint64_t key) const {
  const auto found = markers_.find(key);
  return found == markers_.end() ? nullptr : found->second;
}

std::vector<DiagramBox*> DiagramControl::selectedBoxes() const {
  std::vector<DiagramBox*> selected;
  for (DiagramBox* box : boxes_) {
    if (box->isSelected()) selected.push_back(box);
  }
  return selected;
}

// Null clears the selection and selects nothing.
void DiagramControl::selectOnly(DiagramBox* box) {
  scene_->scene.clearSelection();
  if (!box) return;
  box->setSelected(true);
  canvas_->ensureVisible(box);
}

DiagramBox* DiagramControl::boxAt(const QPointF& point) const {
  for (QGraphicsItem* item : scene_->scene.items(point)) {
    auto* box = dynamic_cast<DiagramBox*>(item);
    // The scene finds items by their shape; the point must also lie within the box's bounds to
    // count as being on it.
    if (box && box->isVisible() && box->bounds().contains(point)) return box;
  }
  return nullptr;
}

// A control that is not editable refuses without asking the listener; with no listener the answer
// is yes.
bool DiagramControl::askBoxMoving(DiagramBox& box) {
  if (!editable_) return false;
  bool allow = true;
  if (listener_) listener_->boxMoving(box, allow);
  return allow;
}

QPointF DiagramControl::aligned(const QPointF& point) const {
  // The grid applies only when it is switched on and a snap function is set; otherwise the point
  // is returned unchanged.
  return gridAlignment_ && snap_ ? snap_(point) : point;
}

bool DiagramControl::dragBox(DiagramBox& box, const QPointF& topLeft) {
  if (!askBoxMoving(box)) return false;
  // The listener was asked before the move; the position that is stored is the aligned one, which
  // may differ from the one passed in.
  box.moveTo(aligned(topLeft));
  growDocument();
  return true;
}

// Inner handles may be dropped anywhere, the two end handles only on a box. Dropping an end on the
// box it already belongs to counts as success but changes nothing and is not reported. False means
// that the arrow was left as it was.
bool DiagramControl::dragArrowHandle(DiagramArrow& arrow, int handle, const QPointF& point) {
  if (!editable_ || handle < originHandle || handle > destinationHandle) return false;
  bool allow = true;
  if (listener_) listener_->arrowDragging(&arrow, arrow.origin(), point, handle, allow);
  if (!allow) return false;
  if (handle == firstInnerHandle || handle == secondInnerHandle) {
    const auto& p = arrow.points();
    // Both inner points are set together, so the one that is not dragged is handed back with its
    // present value.
    arrow.setInnerPoints(handle == firstInnerHandle ? point : p[1], handle == secondInnerHandle ? point : p[2]);
    return true;
  }
  DiagramBox* target = boxAt(point);
  if (!target) return false;
  if (handle == originHandle) {
    if (target == &arrow.origin()) return true;
    arrow.setOrigin(*target);
    if (listener_) listener_->originChanged(arrow);
  } else {
    if (target == &arrow.destination()) return true;
    arrow.setDestination(*target);
    if (listener_) listener_->destinationChanged(arrow);
  }
  return true;
}

// Makes an arrow when the drop lands on another box; the empty background and the origin itself
// are refused before the listener is asked.
bool DiagramControl::drawArrow(DiagramBox& origin, const QPointF& point) {
  if (!editable_) return false;
  DiagramBox* target = boxAt(point);
  if (!target || target == &origin) return false;
  bool allow = true;
  if (listener_) listener_->arrowDragging(nullptr, origin, point, destinationHandle, allow);
  if (!allow) return false;
  // The second question names the target box and has the last word: allow goes in as true, and the
  // listener can still turn it to false.
  if (listener_) listener_->arrowDrawn(origin, *target, allow);
  if (allow) createArrow(origin, *target);
  return allow;
}

namespace diagramcontrol {

void showFrom(DiagramBox& box, std::set<DiagramBox*>& seen) {
  // A box already visited ends the walk, so arrows that form a circle do not recurse without end.
  if (!seen.insert(&box).second) return;
  box.setVisible(true);
  for (DiagramArrow* arrow : box.outgoing()) {
    arrow->setVisible(true);
    showFrom(arrow->destination(), seen);
  }
}

int shownIncoming(const DiagramBox& box) {
  return int(std::count_if(box.incoming().begin(), box.incoming().end(),
                           [](const DiagramArrow* arrow) { return arrow->isVisible(); }));
}

void hideFrom(DiagramBox& box, std::set<DiagramBox*>& seen) {
  if (!seen.insert(&box).second) return;
  const std::vector<DiagramArrow*> outgoing = box.outgoing();
  for (auto it = outgoing.rbegin(); it != outgoing.rend(); ++it) {
    DiagramBox& destination = (*it)->destination();
    // A box is hidden when the arrow being handled is the last shown one into it. With arrows A to
    // B, A to C and B to C, collapsing A handles A to C first: C has two shown arrows and stays.
    // Then B goes, and within that step B to C is the last arrow into C, so C goes too.
    if (shownIncoming(destination) == 1 && (*it)->isVisible()) {
      destination.setVisible(false);
      hideFrom(destination, seen);
    }
    (*it)->setVisible(false);
  }
}

}  // namespace diagramcontrol

void DiagramControl::expand(DiagramBox& box) {
  box.expanded = true;
  box.update();
  std::set<DiagramBox*> seen;
  diagramcontrol::showFrom(box, seen);
  // Visibility is settled by now, so the listener below sees the final state, though the labels
  // are placed later.
  labelsChanged();
  if (listener_) listener_->expanded(box);
}

void DiagramControl::collapse(DiagramBox& box) {
  box.expanded = false;
  box.update();
  std::set<DiagramBox*> seen;
  diagramcontrol::hideFrom(box, seen);
  labelsChanged();
  if (listener_) listener_->collapsed(box);
}

void DiagramControl::setDocumentBounds(const QRectF& bounds) {
  document_ = bounds;
  growDocument();
}

void DiagramControl::growDocument() {
  // Starts again from the set document bounds each time, so the scene also shrinks when a box
  // moves back or is deleted.
  QRectF extent = document_;
  // Leaves room to the right of and below each box: one at 0, 0 of 100 by 50 makes the scene reach
  // to 184, 138.
  for (const DiagramBox* box : boxes_) extent = extent.united(box->bounds().adjusted(0, 0, 84, 88));
  for (const QRectF& label : labelRects()) extent = extent.united(label);
  scene_->scene.setSceneRect(extent);
}

QRectF DiagramControl::sceneRect() const { return scene_->scene.sceneRect(); }

void DiagramControl::labelsChanged() {
  // Many changes in a row queue a single layout. If rendering does the layout earlier, the queued
  // call finds the flag cleared and does nothing.
  if (labelsPending_) return;
  labelsPending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { if (labelsPending_) layOutLabels(); }, Qt::QueuedConnection);
}

// Collects a size and an anchor for each shown text, has placeLabels() find places clear of boxes
// and lines, and hands the places back to the items. The results are matched by position alone, so
// the loops that ask and the loops that take must visit the same texts in the same order: boxes
// with text then second text, then arrows.
void DiagramControl::layOutLabels() {
  labelsPending_ = false;
  const QFontMetricsF metrics(diagramLabelFont());
  std::vector<LabelRequest> requests;
  std::vector<QString> shown;
  const auto request = [&](const QString& text, const QPointF& anchor, bool above) {
    shown.push_back(metrics.elidedText(text, Qt::ElideMiddle, diagramcontrol::widestLabel));
    // Rounded up, with 2 more in width: a text of 57.3 by 14.2 asks for 60 by 15.
    requests.push_back({QSizeF(std::ceil(metrics.horizontalAdvance(shown.back())) + 2, std::ceil(metrics.height())),
                        anchor, above});
  };
  std::vector<QRectF> shownBoxes;
  for (const DiagramBox* box : boxes_) {
    if (!box->isVisible()) continue;
    const QRectF bounds = box->bounds();
    shownBoxes.push_back(bounds);
    if (!box->text().isEmpty()) request(box->text(), QPointF(bounds.center().x(), bounds.bottom() + 1), false);
    if (!box->secondText().isEmpty()) request(box->secondText(), QPointF(bounds.center().x(), bounds.top() - 1), true);
  }
  for (const DiagramArrow* arrow : arrows_) {
    if (arrow->isVisible() && !arrow->label().isEmpty()) {
      request(arrow->label(), arrow->pointAt(0.5) + QPointF(0, diagramcontrol::arrowLabelDrop), false);
    }
  }
  std::vector<QPainterPath> lines;
  for (const DiagramArrow* arrow : arrows_) {
    // Shapes are in the arrow's own coordinates, while the boxes and anchors are in the scene's,
    // hence the mapping.
    if (arrow->isVisible()) lines.push_back(arrow->mapToScene(arrow->shape()));
  }
  const std::vector<QRectF> places = placeLabels(requests, shownBoxes, lines, document_.topLeft());
  std::size_t next = 0;
  // The labels in the order they were asked for, in the item's coordinates.
  const auto take = [&](bool wanted, const QGraphicsItem& item) {
    // An item that asked for nothing gets an empty label, which replaces an earlier one, and does
    // not use up a place.
    if (!wanted) return DiagramLabel{};
    DiagramLabel label{shown[next], item.mapRectFromScene(places[next])};
    ++next;
    return label;
  };
  for (DiagramBox* box : boxes_) {
    const bool visible = box->isVisible();
    // Taken in a statement of its own: C++ does not fix the order in which arguments are
    // evaluated, and the text must take its place before the second text does.
    DiagramLabel text = take(visible && !box->text().isEmpty(), *box);
    box->placeLabels(std::move(text), take(visible && !box->secondText().isEmpty(), *box));
  }
  for (DiagramArrow* arrow : arrows_) arrow->placeLabel(take(arrow->isVisible() && !arrow->label().isEmpty(), *arrow));
  // Labels can reach beyond the boxes, so the scene is measured again once they are placed.
  growDocument();
}

std::vector<QRectF> DiagramControl::labelRects() const {
  std::vector<QRectF> rects;
  const auto add = [&](const DiagramLabel& label, const QGraphicsItem& item) {
    // Hidden items and labels without a place take no part in the scene's size.
    if (item.isVisible() && !label.place.isEmpty()) rects.push_back(item.mapRectToScene(label.place));
  };
  for (const DiagramBox* box : boxes_) {
    add(box->textLabel(), *box);
    add(box->secondTextLabel(), *box);
  }
  for (const DiagramArrow* arrow : arrows_) add(arrow->labelPlace(), *arrow);
  return rects;
}

void DiagramControl::setZoomPercent(int percent) {
  // Out-of-range values are clamped, not refused: from 390, zoomIn() asks for 415 and gets 400;
  // from 25, zoomOut() asks for 0 and gets 10.
  zoomPercent_ = std::clamp(percent, diagramcontrol::minimumZoom, diagramcontrol::maximumZoom);
  canvas_->setTransform(QTransform::fromScale(zoomPercent_ / 100.0, zoomPercent_ / 100.0));
}

void DiagramControl::zoomIn() { setZoomPercent(zoomPercent_ + diagramcontrol::zoomStep); }

void DiagramControl::zoomOut() { setZoomPercent(zoomPercent_ - diagramcontrol::zoomStep); }

void DiagramControl::zoomToFit() {
  const QRectF extent = scene_->scene.itemsBoundingRect().adjusted(-diagramcontrol::margin, -diagramcontrol::margin,
                                                                   diagramcontrol::margin, diagramcontrol::margin);
  const QSize view = canvas_->viewport()->size();
  if (extent.isEmpty() || view.isEmpty()) return;
  // The smaller ratio makes both directions fit: a view of 600 by 300 and an extent of 800 by 600
  // give 0.75 and 0.5, so 50 %.
  const double scale = std::min(view.width() / extent.width(), view.height() / extent.height());
  // Rounded down, as rounding up could make the drawing slightly larger than the view. The 10 %
  // minimum still applies, so a very large drawing may not fit whole.
  setZoomPercent(int(std::floor(scale * 100)));
  canvas_->ensureVisible(extent, 0, 0);
}

QPointF DiagramControl::toDocument(const QPointF& windowPoint) const {
  return canvas_->mapToScene(canvas_->mapFrom(this, windowPoint.toPoint()));
}

void DiagramControl::setEditable(bool editable) {
  editable_ = editable;
  // Stops the scene from dragging boxes; askBoxMoving() checks editable_ as well.
  for (DiagramBox* box : boxes_) box->setFlag(QGraphicsItem::ItemIsMovable, editable);
}

void DiagramControl::setBackground(const QImage& picture, bool stretch) {
  scene_->background = picture;
  scene_->stretchBackground = stretch;
  canvas_->resetCachedContent();
  canvas_->viewport()->update();
}

namespace diagramcontrol {

QRectF shownExtent(const std::vector<DiagramBox*>& boxes, const std::vector<DiagramArrow*>& arrows) {
  QRectF extent;
  for (const DiagramBox* box : boxes) {
    if (box->isVisible()) extent = extent.united(box->mapRectToScene(box->boundingRect()));
  }
  for (const DiagramArrow* arrow : arrows) {
    if (arrow->isVisible()) extent = extent.united(arrow->mapRectToScene(arrow->boundingRect()));
  }
  // With nothing shown, a 1 by 1 area stands in, so that the margins of 10 give a picture of 21 by
  // 21 and not an empty one.
  if (extent.isEmpty()) extent = QRectF(0, 0, 1, 1);
  return extent.adjusted(-margin, -margin, margin, margin);
}

}  // namespace diagramcontrol

// Draws the scene itself and not the canvas, so the zoom, the scroll position and the background
// picture, which Canvas paints, do not show in the result.
QImage DiagramControl::render() {
  // The queued layout may not have run yet; without this the picture could show old labels or lack
  // new ones.
  if (labelsPending_) layOutLabels();
  const QRectF extent = diagramcontrol::shownExtent(boxes_, arrows_);
  QImage image(extent.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  // The items paint with the application's palette when they have no view.
  image.fill(QGuiApplication::palette().color(QPalette::Base));
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  // Source and target have the same size, so one scene unit becomes one pixel.
  scene_->scene.render(&painter, QRectF(QPointF(0, 0), extent.size()), extent);
  return image;
}

bool DiagramControl::exportPng(const QString& path) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // The picture is encoded in memory first, so a failure here leaves an existing file untouched.
  if (!render().save(&buffer, "PNG")) return false;
  return diagramcontrol::writeAside(path, data);
}

QByteArray DiagramControl::renderSvg() {
  if (labelsPending_) layOutLabels();
  const QRectF extent = diagramcontrol::shownExtent(boxes_, arrows_);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(extent.size().toSize());
  generator.setViewBox(QRectF(QPointF(0, 0), extent.size()));
  generator.setTitle(QStringLiteral("Flow diagram"));
  {
    // The inner block destroys the painter before the data is returned: the generator completes
    // the document when painting ends, so reading it earlier would give an unfinished one.
    QPainter painter;
    if (!painter.begin(&generator)) return {};
    scene_->scene.render(&painter, QRectF(QPointF(0, 0), extent.size()), extent);
  }
  return data;
}

bool DiagramControl::exportSvg(const QString& path) {
  const QByteArray data = renderSvg();
  // Empty data means that painting could not start, and then no file is written.
  return !data.isEmpty() && diagramcontrol::writeAside(path, data);
}

}  // namespace controls
