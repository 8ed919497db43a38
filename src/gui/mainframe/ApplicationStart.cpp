/*
 * Tells from the environment whether a window can open, and makes the Qt application object for
 * window or windowless mode.
 */
#include "gui/mainframe/ApplicationStart.h"

#include "app/CVandrelApp.h"

#include <QApplication>
#include <QIcon>

namespace gui {

bool displayAvailable() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char* argv[], bool window) {
  // Stays alive until the function returns, so it covers the construction of either application
  // object and must come before both.
  const CVandrelApp::StopSignalsBlocked platformThreads;
  if (!window) return std::make_unique<QCoreApplication>(argc, argv);
  auto application = std::make_unique<QApplication>(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("vandrel"));
  QApplication::setWindowIcon(programIcon());
  return application;
}

QIcon programIcon() {
  return QIcon::fromTheme(QStringLiteral("vandrel"), QIcon(QStringLiteral(":/icons/vandrel.svg")));
}

}  // namespace gui
