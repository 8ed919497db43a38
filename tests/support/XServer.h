// An X server of the test's own (Xvfb), on a display number it picks itself.
#pragma once

#include "support/ChildProcess.h"

#include <QString>
#include <QStringList>

namespace testsupport {

class XServer {
 public:
  XServer()
      : process_(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x1024x24")}) {
    if (const auto number = process_.takeLine(30'000)) display_ = QStringLiteral(":") + QString::fromLatin1(*number);
  }
  QString display() const { return display_; }

  // xdotool on this display; its standard output.
  QByteArray xdotool(const QStringList& arguments) const {
    ChildOptions options;
    options.environment = {{QStringLiteral("DISPLAY"), display_}};
    return runProgram(QStringLiteral("xdotool"), arguments, options).output.trimmed();
  }

 private:
  ChildProcess process_;
  QString display_;
};

}  // namespace testsupport
