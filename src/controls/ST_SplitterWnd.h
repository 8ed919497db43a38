// The splitter that divides the main window: exactly two panes, side by side
// or one above the other; a pane holds a nested splitter or a list of views
// of which one is shown; one pane can be hidden and shown again in its old
// place; the pane sizes are kept in the application profile, section
// "SplitterWnd", entry "Panes_%d" (the splitter's number) as "%d %d".
//
// Destroying a splitter saves its sizes and those of its nested splitters
// (which save once more when they go). While a pane is hidden the sizes
// remembered just before hiding it stay, not the collapsed layout. Sizes are
// remembered only from a layout: a pane hidden before the splitter was first
// laid out goes right after that layout, so what is remembered (and saved)
// are sizes the panes really had.
// GUI thread only.
#pragma once

#include <QSplitter>

#include <array>
#include <vector>

class QStackedWidget;

namespace platform {
class IniProfile;
}

namespace controls {

class ST_SplitterWnd : public QSplitter {
 public:
  static constexpr int defaultSize = 100;
  static constexpr int minimumSize = 10;

  // `number` names the profile entry; a nested splitter is numbered one higher.
  ST_SplitterWnd(int number, platform::IniProfile& profile, bool sideBySide, QWidget* parent = nullptr);
  ~ST_SplitterWnd() override;

  int number() const { return number_; }
  // A nested splitter in an empty pane; it belongs to this one.
  ST_SplitterWnd* addSubDivision(int pane, bool sideBySide);
  ST_SplitterWnd* nested(int pane) const { return nested_[pane]; }
  // Appends a view to the pane's list and shows it; its index in the list.
  int addView(int pane, QWidget* view);
  // Shows view `view` of the pane's list (-1: the next one, round). A number
  // beyond the list changes nothing.
  void switchView(int pane, int view);
  QWidget* currentView(int pane) const;
  // Hides the pane when none is hidden, shows it when it is the hidden one,
  // does nothing when the other pane is hidden.
  void togglePane(int pane);
  bool isPaneHidden(int pane) const { return hidden_ == pane; }

  void savePaneSizes();
  // Reads "Panes_%d" (default "150 150"); a size below 10 becomes 10. The
  // sizes are remembered too (for a pane hidden before any layout).
  void restorePaneSizes();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rememberPaneSizes();
  void hidePendingPane();
  QString entryName() const;

  int number_;
  platform::IniProfile& profile_;
  std::array<QStackedWidget*, 2> panes_{};
  std::array<ST_SplitterWnd*, 2> nested_{};
  std::array<std::vector<QWidget*>, 2> views_;
  std::array<int, 2> current_{0, 0};
  int hidden_ = -1;
  bool laidOut_ = false;
  bool hideWhenLaidOut_ = false;
  std::array<int, 2> sizes_{defaultSize, defaultSize};
};

}  // namespace controls
