// The windows of an X11 desktop as the dialog monitor sees them, over a
// connection of its own: the top-level windows with their titles and
// classes, their child windows, and clicks made with the XTest extension.
// Toolkits that draw their controls without child windows show no control
// texts or ids here; control ids are never known on X11.
#pragma once

#include "platform/WindowSystem.h"

#include <QProcessEnvironment>

#include <memory>
#include <mutex>

namespace platform {

class X11WindowSystem final : public WindowSystem {
 public:
  // `displayName` as in DISPLAY; nullptr: the DISPLAY of the environment.
  // A display that does not open leaves a window system that sees nothing.
  explicit X11WindowSystem(const char* displayName);
  ~X11WindowSystem() override;
  X11WindowSystem(const X11WindowSystem&) = delete;
  X11WindowSystem& operator=(const X11WindowSystem&) = delete;

  bool seesOtherPrograms() const override;
  WindowId findTopLevel(const QString& className, const QString& title) const override;
  std::vector<WindowId> topLevelWindows() const override;
  std::vector<WindowId> children(WindowId window) const override;
  QString text(WindowId window) const override;
  QString className(WindowId window) const override;
  int controlId(WindowId window) const override;
  bool isVisible(WindowId window) const override;
  QPoint topLeft(WindowId window) const override;
  void bringToFront(WindowId window) override;
  void click(QPoint at) override;
  void pause(int milliseconds) override;

 private:
  class Connection;
  // A connection that opened and did not break since.
  bool live() const;
  // The monitor asks from the scheduler's thread, the dialog's Test and
  // Search from the window's: one request at a time on the connection.
  mutable std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
};

// The desktop's windows for the dialog monitor: the X11 display of
// `environment` when it opens and the session is not a Wayland one (there
// an X11 connection would see only the programs that run under XWayland);
// otherwise a window system that sees none.
std::unique_ptr<WindowSystem> desktopWindowSystem(const QProcessEnvironment& environment);

}  // namespace platform
