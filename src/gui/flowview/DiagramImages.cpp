#include "gui/flowview/DiagramImages.h"

#include <QPainter>
#include <QPainterPath>

namespace gui {

namespace diagramimages {

QImage blank(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QImage folder(const QColor& colour, const QString& mark) {
  QImage image = blank(48);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.darker(160), 1.5));
  p.setBrush(colour.darker(115));
  p.drawRoundedRect(QRectF(4, 8, 18, 8), 2, 2);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(4, 12, 40, 28), 3, 3);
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

QImage badge(const QColor& colour, const QString& letter) {
  QImage image = blank(24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.darker(170), 1));
  p.setBrush(colour);
  p.drawEllipse(QRectF(3, 3, 18, 18));
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, letter);
  return image;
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
  static const char* const badgeLetters = "WMFLEAINTGCKXSDUPOBRHQY";
  const QColor badgeColours[] = {QColor(0x2F, 0x6F, 0xB0), QColor(0x3A, 0x9A, 0x50), QColor(0xB0, 0x6A, 0x2A),
                                 QColor(0x80, 0x40, 0xA0), QColor(0xC0, 0x30, 0x50)};
  for (int i = 8; i <= 26; ++i) {
    images_[std::size_t(i)] = badge(badgeColours[i % 5], QString(QChar::fromLatin1(badgeLetters[i - 8])));
  }
  static const char* const typeLabels[] = {"PDF", "ZIP", "SWF", "TXT", "LOG", "XML", "PS",  "EPS", "JPG",
                                           "PDX", "PNG", "TIF", "BMP", "DOC", "FDF", "INDD", "GIF", "PSD",
                                           "TGA", "HTM", "RGB", "CSV", "?",   "",    ""};
  for (int i = 27; i < count; ++i) {
    const QColor colour = QColor::fromHsv((i - 27) * 15 % 360, 170, 180);
    images_[std::size_t(i)] = page(colour, QString::fromLatin1(typeLabels[i - 27]));
  }
}

const QImage& DiagramImages::image(int index) const {
  if (index < 0 || index >= count) return none_;
  return images_[std::size_t(index)];
}

}  // namespace gui
