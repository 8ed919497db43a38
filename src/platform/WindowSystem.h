// The desktop's windows as the dialog monitor sees them: top-level windows
// found by class and title, their child windows in z-order with texts,
// classes and control ids, and synthetic clicks. The monitor runs over this
// interface; tests give it a window tree of their own.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform {

using WindowId = std::uintptr_t;  // 0: no window

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // False where the desktop keeps other programs' windows from this one
  // (Wayland, or no window system at all): nothing is ever found.
  virtual bool seesOtherPrograms() const = 0;
  // The top-level window of that class and title; 0 when there is none.
  virtual WindowId findTopLevel(const QString& className, const QString& title) const = 0;
  virtual std::vector<WindowId> topLevelWindows() const = 0;
  // The child windows, first to last in z-order.
  virtual std::vector<WindowId> children(WindowId window) const = 0;
  // Empty for a window that no longer exists.
  virtual QString text(WindowId window) const = 0;
  virtual QString className(WindowId window) const = 0;
  // -1: the window has no control id.
  virtual int controlId(WindowId window) const = 0;
  virtual bool isVisible(WindowId window) const = 0;
  // The window's top left corner on the screen.
  virtual QPoint topLeft(WindowId window) const = 0;
  virtual void bringToFront(WindowId window) = 0;
  // Moves the pointer to `at`, presses and releases the left button there,
  // and moves the pointer back to where it was.
  virtual void click(QPoint at) = 0;
  virtual void pause(int milliseconds) = 0;
};

// The window system of a desktop that shows no other program's windows.
class NoWindowSystem final : public WindowSystem {
 public:
  bool seesOtherPrograms() const override { return false; }
  WindowId findTopLevel(const QString&, const QString&) const override { return 0; }
  std::vector<WindowId> topLevelWindows() const override { return {}; }
  std::vector<WindowId> children(WindowId) const override { return {}; }
  QString text(WindowId) const override { return {}; }
  QString className(WindowId) const override { return {}; }
  int controlId(WindowId) const override { return -1; }
  bool isVisible(WindowId) const override { return false; }
  QPoint topLeft(WindowId) const override { return {}; }
  void bringToFront(WindowId) override {}
  void click(QPoint) override {}
  void pause(int) override {}
};

}  // namespace platform
