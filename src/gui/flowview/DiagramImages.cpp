/*
 * Paints small pictures with QPainter into an in-memory table, once, in the constructor, and then
 * hands them out by index. The helpers build on each other: blank gives a clear square, folder and
 * page paint straight onto one, and badge goes through disc, which paints a coloured circle and
 * lets a callback put the mark on it. The pictogram functions are such callbacks. Table positions
 * are fixed numbers, so the order of the constructor's assignments matters to whoever stored an
 * index.
 */
#include "gui/flowview/DiagramImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <functional>

namespace gui {

namespace diagramimages {

QImage blank(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A QImage made from a size alone holds uninitialised pixels, so without this fill the area
  // around the shapes would show random content.
  image.fill(Qt::transparent);
  return image;
}

QImage folder(const QColor& colour, const QString& mark) {
  QImage image = blank(48);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.darker(160), 1.5));
  p.setBrush(colour.darker(115));
  // The tab goes first because the body, starting at y 12, has to cover its lower part (the tab
  // spans y 8 to 16).
  p.drawRoundedRect(QRectF(4, 8, 18, 8), 2, 2);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(4, 12, 40, 28), 3, 3);
  // With an empty mark the font and pen are left alone and the picture is a plain folder.
  if (!mark.isEmpty()) {
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(colour.darker(220));
    p.drawText(QRectF(4, 14, 40, 26), Qt::AlignCenter, mark);
  }
  return image;
}

// A coloured disc; its mark (a letter or a pictogram) is drawn in white on it.
QImage disc(const QColor& colour, const std::function<void(QPainter&, const QRectF&)>& mark) {
  QImage image = blank(24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.darker(170), 1));
  p.setBrush(colour);
  // The disc spans 3 to 21, so its centre is (12, 12). The pictogram callbacks ignore this
  // rectangle and use fixed coordinates around that centre, so a change of size here has to be
  // carried into them as well.
  const QRectF inner(3, 3, 18, 18);
  p.drawEllipse(inner);
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // The mark starts with a white round-capped pen and no brush. It may change both freely, because
  // this painter is used for nothing else afterwards.
  mark(p, inner);
  return image;
}

QImage badge(const QColor& colour, const QString& letter) {
  // The letter can be captured by reference because disc runs the callback before it returns and
  // does not keep it.
  return disc(colour, [&letter](QPainter& p, const QRectF& inner) {
    QFont font = p.font();
    font.setBold(true);
    // Two letters such as "Aa" get 9 pixels instead of 11 to fit the disc's 18 pixel width.
    font.setPixelSize(letter.size() > 1 ? 9 : 11);
    p.setFont(font);
    p.drawText(inner, Qt::AlignCenter, letter);
  });
}

// Pictograms of the badges whose meaning a letter would not tell.
void clockMark(QPainter& p, const QRectF&) {
  p.drawEllipse(QRectF(7, 7, 10, 10));
  p.drawLine(QPointF(12, 12), QPointF(12, 9));
  p.drawLine(QPointF(12, 12), QPointF(14.5, 13.5));
}

void crossMark(QPainter& p, const QRectF&) {
  p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
  p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
}

void envelopeMark(QPainter& p, const QRectF&) {
  p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawRect(QRectF(7, 8.5, 10, 7));
  p.drawPolyline(QPolygonF({QPointF(7, 8.5), QPointF(12, 12.5), QPointF(17, 8.5)}));
}

// Draws an arc with an arrow head at its end. Angles are in degrees as QPainterPath counts them: 0
// is at the right and positive spans run counter-clockwise. The painter is left without a brush,
// which lets syncMark call this twice without the second arc being filled.
void turnArrow(QPainter& p, const QRectF& around, int startDegrees, int spanDegrees) {
  QPainterPath arc;
  // Without this move the path would begin at (0, 0) and arcTo would add a line from there to the
  // arc.
  arc.arcMoveTo(around, startDegrees);
  arc.arcTo(around, startDegrees, spanDegrees);
  p.drawPath(arc);
  // The head at the arc's end, pointing along it.
  const QPointF end = arc.currentPosition();
  // The tangent is a quarter turn from the radius, on the side the arc runs to. For resetMark, 90
  // + 270 + 90 = 450 degrees, the same as 90, so the head at the right end of the arc points up.
  const double along = qDegreesToRadians(double(startDegrees + spanDegrees + (spanDegrees > 0 ? 90 : -90)));
  // The sine is negated because y grows downwards in the picture while the angles count upwards.
  const QPointF direction(std::cos(along), -std::sin(along));
  const QPointF side(-direction.y(), direction.x());
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({end + direction * 2.5, end - direction * 1.5 + side * 2.5, end - direction * 1.5 - side * 2.5}));
  p.setBrush(Qt::NoBrush);
}

void resetMark(QPainter& p, const QRectF&) { turnArrow(p, QRectF(7.5, 7.5, 9, 9), 90, 270); }

// Two arcs of 140 degrees, half a turn apart, leave gaps of 40 degrees (160 to 200 and 340 to 20)
// for the heads.
void syncMark(QPainter& p, const QRectF&) {
  turnArrow(p, QRectF(7.5, 7.5, 9, 9), 20, 140);
  turnArrow(p, QRectF(7.5, 7.5, 9, 9), 200, 140);
}

void eyeMark(QPainter& p, const QRectF&) {
  QPainterPath eye;
  eye.moveTo(6.5, 12);
  // The control point at y 6 pulls the lid up only half way, to y 9 in the middle; the lower lid
  // reaches y 15 likewise.
  eye.quadTo(12, 6, 17.5, 12);
  eye.quadTo(12, 18, 6.5, 12);
  p.setPen(QPen(Qt::white, 1.2));
  p.drawPath(eye);
  // The brush is set only after the outline is drawn, otherwise the whole eye would be filled and
  // the pupil lost.
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(12, 12), 1.8, 1.8);
}

void bellMark(QPainter& p, const QRectF&) {
  QPainterPath bell;
  bell.moveTo(8, 15.5);
  bell.lineTo(16, 15.5);
  bell.cubicTo(14.5, 14, 15, 8, 12, 8);
  bell.cubicTo(9, 8, 9.5, 14, 8, 15.5);
  p.setBrush(Qt::white);
  // Without a pen the filled bell keeps its exact outline; the disc's 1.6 wide pen would thicken
  // it.
  p.setPen(Qt::NoPen);
  p.drawPath(bell);
  p.drawEllipse(QPointF(12, 16.8), 1.3, 1.3);
}

QImage page(const QColor& colour, const QString& label) {
  QImage image = blank(24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath sheet;
  sheet.moveTo(4, 1);
  sheet.lineTo(15, 1);
  sheet.lineTo(20, 6);
  sheet.lineTo(20, 23);
  sheet.lineTo(4, 23);
  sheet.closeSubpath();
  p.setPen(QPen(Qt::darkGray, 1));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  // The band runs from x 2 to 22, two pixels beyond the sheet on either side, and covers the
  // sheet's outline there. It is painted even when the label is empty.
  p.fillRect(QRectF(2, 12, 20, 8), colour);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(6);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 12, 20, 8), Qt::AlignCenter, label);
  return image;
}

}  // namespace diagramimages

DiagramImages::DiagramImages() {
  using namespace diagramimages;
  const QColor yellow(0xF2, 0xC9, 0x4C);
  images_[0] = folder(yellow, {});
  images_[1] = folder(QColor(0x6A, 0x9F, 0xD8), QStringLiteral("N"));
  images_[2] = folder(QColor(0x7C, 0xC0, 0x6C), QStringLiteral("FTP"));
  images_[3] = folder(QColor(0xF0, 0x9A, 0x4A), QStringLiteral("V"));
  images_[4] = folder(QColor(0xB0, 0xB0, 0xB0), {});
  images_[5] = folder(QColor(0x9C, 0x7C, 0xD0), QStringLiteral("Q"));
  images_[6] = badge(QColor(0xE0, 0x20, 0x20), QStringLiteral("!"));
  images_[7] = folder(yellow, QStringLiteral("R"));
  // The badges of folder boxes and status labels, by meaning.
  const QColor blue(0x2F, 0x6F, 0xB0), green(0x3A, 0x9A, 0x50), brown(0xB0, 0x6A, 0x2A), purple(0x80, 0x40, 0xA0),
      red(0xC0, 0x30, 0x50), inDesign(0xD0, 0x2C, 0x7C);
  images_[8] = disc(blue, clockMark);                    // waits for a status code
  images_[9] = badge(purple, QStringLiteral("M"));       // mirror folder
  images_[10] = badge(brown, QStringLiteral("F"));       // belongs to another flow
  images_[11] = badge(green, QStringLiteral("L"));
  images_[12] = badge(brown, QStringLiteral("E"));
  images_[13] = disc(red, crossMark);                    // fail folder
  images_[14] = badge(inDesign, QStringLiteral("Aa"));   // InDesign font folder
  images_[15] = badge(inDesign, QStringLiteral("Id"));   // InDesign activation folder
  images_[16] = disc(blue, resetMark);                   // resets stored status codes
  images_[17] = badge(green, QStringLiteral("C"));       // clean-up by age or size
  images_[18] = badge(green, QStringLiteral("V"));       // Vandrel's own age limit
  images_[19] = disc(brown, envelopeMark);               // mail: sent, fetched or activation files
  images_[20] = badge(purple, QStringLiteral("U"));      // upload type other than 2
  images_[21] = badge(purple, QStringLiteral("i"));      // uploads metadata
  images_[22] = badge(purple, QStringLiteral("X"));      // XML item code stored, no XML upload
  images_[23] = disc(red, bellMark);                     // alerts enabled
  images_[24] = disc(green, syncMark);                   // synchronises other folders
  images_[25] = badge(blue, QStringLiteral("O"));
  images_[26] = disc(brown, eyeMark);                    // monitored
  static const char* const typeLabels[] = {"PDF", "ZIP", "SWF", "TXT", "LOG", "XML", "PS",  "EPS", "JPG",
                                           "PDX", "PNG", "TIF", "BMP", "DOC", "FDF", "INDD", "GIF", "PSD",
                                           "TGA", "HTM", "RGB", "CSV", "?",   "",    ""};
  // Index 27 takes the first label and 51 the last, so typeLabels needs exactly count - 27 = 25
  // entries; a larger count without new labels would read past its end.
  for (int i = 27; i < count; ++i) {
    // Each type moves the hue on by 15 degrees: index 30 gets 45. Index 51 comes to 360, which
    // wraps to 0, the hue of index 27.
    const QColor colour = QColor::fromHsv((i - 27) * 15 % 360, 170, 180);
    images_[std::size_t(i)] = page(colour, QString::fromLatin1(typeLabels[i - 27]));
  }
}

const QImage& DiagramImages::image(int index) const {
  // The empty picture is a member, so the returned reference lives as long as the table in this
  // case too.
  if (index < 0 || index >= count) return none_;
  return images_[std::size_t(index)];
}

}  // namespace gui
