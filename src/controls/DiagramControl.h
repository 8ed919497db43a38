// The diagram control: boxes and arrows on a zoomable, scrollable surface
// (document coordinates, scaled by the zoom). The operator moves boxes, draws
// new arrows (Shift + drag from a box), drags either end or an inner point of
// an arrow, and expands or collapses boxes (double click on an expandable
// box). Every such change is first put to the listener, which may refuse it;
// a refused change leaves the diagram as it was. The control owns its items:
// boxes and arrows stay valid until deleted (deleteBox, clear).
//
// GUI thread only. This header stays light: the items are in DiagramItems.h.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QImage;

namespace controls {

class DiagramArrow;
class DiagramBox;
class DiagramMarker;

// Ends and inner points of an arrow, as the drag handles name them.
enum DiagramHandle : int { originHandle = 0, firstInnerHandle = 1, secondInnerHandle = 2, destinationHandle = 3 };

// What the control tells its owner. `allow` starts true; false refuses.
class DiagramListener {
 public:
  virtual ~DiagramListener() = default;
  virtual void selectionChanged() {}
  // A box is about to move (by the operator).
  virtual void boxMoving(DiagramBox& /*box*/, bool& /*allow*/) {}
  // An arrow's handle is dragged to `point` (asked at every step and at the
  // end); `arrow` is null while a new arrow is drawn from `origin`.
  virtual void arrowDragging(DiagramArrow* /*arrow*/, DiagramBox& /*origin*/, const QPointF& /*point*/,
                             int /*handle*/, bool& /*allow*/) {}
  // A new arrow was drawn from `origin` to `target`; it stays only when allowed.
  virtual void arrowDrawn(DiagramBox& /*origin*/, DiagramBox& /*target*/, bool& /*allow*/) {}
  virtual void originChanged(DiagramArrow& /*arrow*/) {}
  virtual void destinationChanged(DiagramArrow& /*arrow*/) {}
  virtual void boxClicked(DiagramBox& /*box*/, Qt::MouseButton /*button*/, const QPointF& /*point*/) {}
  virtual void boxDoubleClicked(DiagramBox& /*box*/) {}
  virtual void arrowClicked(DiagramArrow& /*arrow*/, Qt::MouseButton /*button*/, const QPointF& /*point*/) {}
  virtual void arrowDoubleClicked(DiagramArrow& /*arrow*/) {}
  virtual void backgroundClicked(Qt::MouseButton /*button*/, const QPointF& /*point*/) {}
  virtual void expanded(DiagramBox& /*box*/) {}
  virtual void collapsed(DiagramBox& /*box*/) {}
  // The mouse button went up after any operation.
  virtual void mouseReleased() {}
};

class DiagramControl : public QWidget {
 public:
  explicit DiagramControl(QWidget* parent = nullptr);
  ~DiagramControl() override;

  void setListener(DiagramListener* listener) { listener_ = listener; }
  DiagramListener* listener() const { return listener_; }

  // --- items ---
  DiagramBox& createBox(const QRectF& bounds);
  DiagramArrow& createArrow(DiagramBox& origin, DiagramBox& destination);
  // Deletes the box and its arrows.
  void deleteBox(DiagramBox& box);
  // Deletes everything (markers too).
  void clear();
  const std::vector<DiagramBox*>& boxes() const { return boxes_; }
  const std::vector<DiagramArrow*>& arrows() const { return arrows_; }
  std::vector<DiagramBox*> selectedBoxes() const;
  void selectOnly(DiagramBox* box);
  // The topmost shown box under a document point, or null.
  DiagramBox* boxAt(const QPointF& point) const;

  // --- operations the operator does with the mouse, also callable directly ---
  // Moves a box as a drag does: asks the listener, aligns to the grid when on.
  bool dragBox(DiagramBox& box, const QPointF& topLeft);
  // Drags a handle of an arrow to `point` and lets go there.
  bool dragArrowHandle(DiagramArrow& arrow, int handle, const QPointF& point);
  // Draws a new arrow from `origin` to the box at `point`.
  bool drawArrow(DiagramBox& origin, const QPointF& point);
  // Shows the box's outgoing arrows and, in turn, their destinations.
  void expand(DiagramBox& box);
  // Hides the outgoing arrows (last first) and every destination that has
  // no other shown incoming arrow, in turn.
  void collapse(DiagramBox& box);

  // --- markers: small pictures over the diagram, by the caller's key ---
  // The marker of `key`, made with `picture` when there is none; its corner
  // goes to `topLeft` and its tooltip is `text`.
  DiagramMarker& showMarker(std::uint64_t key, const QImage& picture, const QPointF& topLeft, const QString& text);
  void removeMarker(std::uint64_t key);
  // Null when there is none.
  DiagramMarker* marker(std::uint64_t key) const;
  const std::map<std::uint64_t, DiagramMarker*>& markers() const { return markers_; }

  // --- labels ---
  // Places the texts of the shown boxes and arrows, in creation order, each
  // where it covers no box and no text placed before it, inside the
  // document. Runs by itself once the current event is done after any
  // change; callers that read the places at once call it first.
  void layOutLabels();
  // The document rectangles of the placed texts of the shown items.
  std::vector<QRectF> labelRects() const;

  // --- view ---
  // The document extent (grows with the items and their texts).
  void setDocumentBounds(const QRectF& bounds);
  QRectF sceneRect() const;
  int zoomPercent() const { return zoomPercent_; }
  void setZoomPercent(int percent);
  void zoomIn();
  void zoomOut();
  void zoomToFit();
  QPointF toDocument(const QPointF& windowPoint) const;
  void setEditable(bool editable);
  bool editable() const { return editable_; }
  // With alignment on, a dragged box's corner goes through `snap`.
  void setGridAlignment(bool on) { gridAlignment_ = on; }
  void setGridSnap(std::function<QPointF(const QPointF&)> snap) { snap_ = std::move(snap); }
  void setBackground(const QImage& picture, bool stretch);

  // --- pictures ---
  // The whole diagram (every shown item) at 100 %.
  QImage render();
  // The same as an SVG document; empty when it could not be made.
  QByteArray renderSvg();
  // Written aside and renamed; false (nothing left behind) on failure.
  bool exportPng(const QString& path);
  bool exportSvg(const QString& path);

 private:
  friend class DiagramArrow;
  friend class DiagramBox;
  class Canvas;
  // An item's text, place or visibility changed: the labels are laid out again.
  void labelsChanged();
  bool askBoxMoving(DiagramBox& box);
  QPointF aligned(const QPointF& point) const;
  void forget(DiagramArrow& arrow);
  void forget(DiagramBox& box);
  void growDocument();

  struct Scene;
  std::unique_ptr<Scene> scene_;
  Canvas* canvas_ = nullptr;
  DiagramListener* listener_ = nullptr;
  std::vector<DiagramBox*> boxes_;
  std::vector<DiagramArrow*> arrows_;
  std::map<std::uint64_t, DiagramMarker*> markers_;
  QRectF document_{0, 0, 300, 100};
  int zoomPercent_ = 100;
  bool editable_ = true;
  bool gridAlignment_ = false;
  bool labelsPending_ = false;
  std::function<QPointF(const QPointF&)> snap_;
};

}  // namespace controls
