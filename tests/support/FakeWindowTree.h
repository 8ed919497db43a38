// A window tree of the test's own for the dialog monitor: top-level windows
// with child windows (text, class, control id, place), and a record of what
// the monitor did (front, clicks, pauses) as lines.
#pragma once

#include "platform/WindowSystem.h"

#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace testsupport {

// The queries read the window map, while the actions only append lines to the event record. A
// click or a move to the front therefore changes no window; a test that wants a dialog to close
// must remove it itself.
class FakeWindowTree final : public platform::WindowSystem {
 public:
  struct Window {
    QString text;
    QString className;
    int controlId = -1;
    QPoint topLeft;
    platform::WindowId parent = 0;
    std::vector<platform::WindowId> children;
  };

  // Adds a window under `parent` (0: top level) and returns its id.
  platform::WindowId add(platform::WindowId parent, const QString& text, const QString& className = QStringLiteral("Static"),
                         int controlId = -1, QPoint topLeft = {}) {
    // Ids start at 1 and are not reused, which leaves 0 free to mean "top level" and "not found".
    const platform::WindowId id = nextId_++;
    windows_[id] = {text, className, controlId, topLeft, parent, {}};
    // The parent must already be in the tree, because the subscript would create an empty window
    // for an unknown id.
    if (parent != 0) windows_[parent].children.push_back(id);
    return id;
  }
  void remove(platform::WindowId id) {
    // An unknown id throws std::out_of_range. The reference points into the map, so the parent's
    // list is corrected before the entry is erased. Children of the removed window stay and keep
    // its id as parent, so they do not become top-level windows.
    const Window& window = windows_.at(id);
    if (window.parent != 0) std::erase(windows_[window.parent].children, id);
    windows_.erase(id);
  }
  // Empties the record as it hands it over, so each check sees only what happened since the last
  // one.
  QStringList takeEvents() { return std::exchange(events_, {}); }

  bool seesOtherPrograms() const override { return true; }
  platform::WindowId findTopLevel(const QString& className, const QString& title) const override {
    // The map is ordered by id, so of several windows with the same class and title the one added
    // first is found.
    for (const auto& [id, window] : windows_) {
      if (window.parent == 0 && window.className == className && window.text == title) return id;
    }
    return 0;
  }
  std::vector<platform::WindowId> topLevelWindows() const override {
    std::vector<platform::WindowId> ids;
    for (const auto& [id, window] : windows_) {
      if (window.parent == 0) ids.push_back(id);
    }
    return ids;
  }
  std::vector<platform::WindowId> children(platform::WindowId id) const override {
    const auto found = windows_.find(id);
    return found == windows_.end() ? std::vector<platform::WindowId>{} : found->second.children;
  }
  QString text(platform::WindowId id) const override { return field(id, &Window::text); }
  QString className(platform::WindowId id) const override { return field(id, &Window::className); }
  int controlId(platform::WindowId id) const override {
    const auto found = windows_.find(id);
    return found == windows_.end() ? -1 : found->second.controlId;
  }
  // A window counts as visible for as long as it is in the tree.
  bool isVisible(platform::WindowId id) const override { return windows_.contains(id); }
  QPoint topLeft(platform::WindowId id) const override {
    const auto found = windows_.find(id);
    return found == windows_.end() ? QPoint() : found->second.topLeft;
  }
  void bringToFront(platform::WindowId id) override { events_ << QStringLiteral("front ") + text(id); }
  void click(QPoint at) override { events_ << QStringLiteral("click %1,%2").arg(at.x()).arg(at.y()); }
  // Records the pause without waiting, so tests do not slow down.
  void pause(int milliseconds) override { events_ << QStringLiteral("wait %1").arg(milliseconds); }

 private:
  // The member pointer picks the text or the class name; an unknown id gives an empty string.
  QString field(platform::WindowId id, QString Window::*member) const {
    const auto found = windows_.find(id);
    return found == windows_.end() ? QString() : found->second.*member;
  }

  std::map<platform::WindowId, Window> windows_;
  platform::WindowId nextId_ = 1;
  QStringList events_;
};

}  // namespace testsupport
