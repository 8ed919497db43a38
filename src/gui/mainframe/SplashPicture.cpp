/*
 * Turns the raw build string into the version line and paints it, with the product name, into a
 * 460 by 220 image.
 */
#include "gui/mainframe/SplashPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace gui {

QString splashVersionText(const QString& buildString) {
  QString text = buildString;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  // Goes in before the blank, which stays and so follows the colon; a string without a blank gets
  // no build time.
  if (blank >= 0) text.insert(blank, QStringLiteral("    Build time : "));
  return QStringLiteral("V   ") + text;
}

QImage drawSplashVersion(const QString& buildString) {
  QImage picture(460, 220, QImage::Format_RGB32);
  // Only the corners outside the card keep this colour. Shapes are not antialiased by default, so
  // no corner pixel is a blend that the transparent colour would miss.
  picture.fill(QColor(255, 0, 255));
  QPainter painter(&picture);
  QPainterPath card;
  card.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), 24, 24);
  QLinearGradient shade(0, 0, 0, picture.height());
  shade.setColorAt(0, QColor(40, 80, 140));
  shade.setColorAt(1, QColor(20, 40, 80));
  painter.fillPath(card, shade);
  painter.setPen(Qt::white);
  QFont title = painter.font();
  title.setPointSize(36);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Vandrel"));
  QFont version = painter.font();
  version.setPointSize(9);
  version.setBold(false);
  painter.setFont(version);
  painter.setPen(Qt::black);
  painter.fillRect(QRect(16, 0, picture.width() - 32, 18), QColor(230, 230, 230));
  painter.drawText(QRect(24, 0, picture.width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, splashVersionText(buildString));
  return picture;
}

}  // namespace gui
