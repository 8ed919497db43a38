// The list control's in-cell combo box: a drop-down list over the cell.
// A choice (Enter or a pick in the drop-down list) reports completion,
// Escape reports an escape, and a lost focus (not to its own drop-down list)
// reports an escape and then a completion, as the list expects. The list
// closes it later, never inside these reports. GUI thread only.
#pragma once

#include <QComboBox>

#include <functional>

namespace controls {

class CXCombo : public QComboBox {
 public:
  struct Hooks {
    std::function<void()> escapeKey;
    std::function<void()> comboComplete;
  };

  CXCombo(Hooks hooks, QWidget* parent);

  // The most items the drop-down list shows at once (1 or more).
  void SetMaxVisibleItems(int count) { setMaxVisibleItems(std::max(1, count)); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  Hooks hooks_;
};

}  // namespace controls
