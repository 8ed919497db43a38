// The options Qt itself reads from the command line (QGuiApplication,
// QApplication and the X11 platform): -style, -stylesheet, -platform and the
// others a desktop user may give any Qt program. They are not Vandrel's
// switches; the switch check lets them and their values pass, and the
// service start, which makes no QApplication, ignores them.
#pragma once

#include <QStringList>

// How many arguments Qt's option at `index` takes, the value included (1 or
// 2), or 0 when the argument there is not one of Qt's options.
int qtOptionLength(const QStringList& arguments, qsizetype index);

// The arguments with Qt's options and their values left out.
QStringList withoutQtOptions(const QStringList& arguments);

// The platform named by a -platform option, empty without one.
QString platformOption(const QStringList& arguments);
