// The two kinds of item of the diagram control: boxes and the arrows between
// them. A box is placed by its top-left corner in document coordinates; an
// arrow runs from its origin box to its destination box along a cubic curve
// of four control points (0 the start, 3 the end). Both carry a tag, the
// caller's object, which reads back exactly as written. Only the control and
// code that draws or edits a diagram include this header (it brings the
// graphics scene's headers). GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QImage>
#include <QString>

#include <array>
#include <vector>

namespace controls {

class DiagramArrow;
class DiagramControl;

// A text drawn beside an item, where the control placed it: the text as
// shown (cut in the middle when too wide) and its rectangle in the item's
// coordinates (empty while not placed).
struct DiagramLabel {
  QString shown;
  QRectF place;
};

// The font of every label.
QFont diagramLabelFont();

class DiagramBox final : public QGraphicsItem {
 public:
  DiagramBox(DiagramControl& control, const QRectF& bounds);
  ~DiagramBox() override;

  void* tag = nullptr;
  // Under the box; `secondText` is the box's small caption above it.
  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setSecondText(const QString& text);
  const QString& secondText() const { return secondText_; }
  // Drawn scaled to the box.
  void setPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }
  // The frame a selected box shows along its bounds, 2 px wide (unset: a
  // dashed blue frame around it).
  void setFrameColour(const QColor& colour);
  const QColor& frameColour() const { return frame_; }
  // The bars of the transfers into the box along its top edge, the first
  // 4 px above it and each further one 3 px below the one before: yellow
  // the whole width, green the part done (0 to 1). None: no bar.
  void setProgress(std::vector<double> bars);
  const std::vector<double>& progress() const { return progress_; }

  // Document bounds.
  QRectF bounds() const { return QRectF(pos(), size_); }
  double left() const { return pos().x(); }
  double top() const { return pos().y(); }
  // Moves the box (no veto: the program's own placement) and its arrows' ends.
  void moveTo(const QPointF& topLeft);

  const std::vector<DiagramArrow*>& incoming() const { return incoming_; }
  const std::vector<DiagramArrow*>& outgoing() const { return outgoing_; }
  // Where the text and the second text are drawn (see DiagramControl::layOutLabels).
  const DiagramLabel& textLabel() const { return textLabel_; }
  const DiagramLabel& secondTextLabel() const { return secondTextLabel_; }

  bool expandable = false;
  bool expanded = true;

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  friend class DiagramArrow;
  friend class DiagramControl;
  void arrowsFollow();
  void placeLabels(DiagramLabel text, DiagramLabel secondText);

  DiagramControl& control_;
  QSizeF size_;
  QString text_;
  QString secondText_;
  DiagramLabel textLabel_;
  DiagramLabel secondTextLabel_;
  QImage picture_;
  QColor frame_;
  std::vector<double> progress_;
  std::vector<DiagramArrow*> incoming_;
  std::vector<DiagramArrow*> outgoing_;
  bool placing_ = false;  // moveTo in progress: no veto asked
};

class DiagramArrow final : public QGraphicsItem {
 public:
  static constexpr int pointCount = 4;

  DiagramArrow(DiagramBox& origin, DiagramBox& destination);
  ~DiagramArrow() override;

  void* tag = nullptr;
  DiagramBox& origin() const { return *origin_; }
  DiagramBox& destination() const { return *destination_; }
  // Re-attaches one end (the arrow keeps its tag and inner points).
  void setOrigin(DiagramBox& box);
  void setDestination(DiagramBox& box);

  void setColour(const QColor& colour);
  const QColor& colour() const { return colour_; }
  void setLabel(const QString& label);
  const QString& label() const { return label_; }
  const DiagramLabel& labelPlace() const { return labelPlace_; }
  void setSecondText(const QString& text);
  const QString& secondText() const { return secondText_; }
  // Drawn 16 x 16 at the middle of the arrow.
  void setPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }
  void setDashed(bool dashed);
  // Any line style (dashed: Qt::DashLine).
  void setLineStyle(Qt::PenStyle style);
  Qt::PenStyle lineStyle() const { return lineStyle_; }

  // The four control points in document coordinates. The ends follow the
  // boxes; the inner points stay where they were put until straightened.
  const std::array<QPointF, pointCount>& points() const { return points_; }
  void setInnerPoints(const QPointF& first, const QPointF& second);
  bool hasOwnShape() const { return ownShape_; }
  // Back to a straight line between the boxes.
  void straighten();
  // The curve at t in [0, 1].
  QPointF pointAt(double t) const;

  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  friend class DiagramBox;
  friend class DiagramControl;
  void follow();
  void placeLabel(DiagramLabel label);
  QPainterPath curve() const;

  DiagramBox* origin_;
  DiagramBox* destination_;
  std::array<QPointF, pointCount> points_{};
  bool ownShape_ = false;
  QColor colour_{Qt::black};
  QString label_;
  DiagramLabel labelPlace_;
  QString secondText_;
  QImage picture_;
  Qt::PenStyle lineStyle_ = Qt::SolidLine;
};

// A small picture that travels over the diagram (a file in transfer): above
// every box and arrow, never hit by the mouse, never laid out, no label; its
// text is its tooltip. Placed by its top-left corner.
class DiagramMarker final : public QGraphicsItem {
 public:
  explicit DiagramMarker(const QImage& picture);
  const QImage& picture() const { return picture_; }
  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QImage picture_;
};

}  // namespace controls
