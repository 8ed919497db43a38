// The splash picture: the product name on a rounded card with the version
// text "V   7.0.0.141    Build time : <date>" drawn at its top-left corner,
// on magenta (255, 0, 255) where the splash window is to be transparent.
#pragma once

#include <QImage>
#include <QString>

namespace gui {

// "7,0,0,141 Mon Jun 28 12:17:48 2010" -> "V   7.0.0.141    Build time :  Mon Jun 28 12:17:48 2010".
QString splashVersionText(const QString& buildString);
QImage drawSplashVersion(const QString& buildString);

}  // namespace gui
