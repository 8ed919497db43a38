// The main window's status bar: the last status text (pane 0), "Active: %lu",
// "Waiting: %lu", the time to the next Quorvane poll and the state image
// (green ball connected, red ball stopped, red cross error, warning
// triangle). The counters come through StatusBarPresenter, so a pane is
// written only when its value changed. GUI thread only.
#pragma once

#include "gui/presenters/StatusBarPresenter.h"

#include <QStatusBar>

#include <array>

class QLabel;

namespace gui {

class CStateStatusBar : public QStatusBar {
 public:
  static constexpr int paneCount = 5;

  explicit CStateStatusBar(QWidget* parent = nullptr);

  void setPaneText(int pane, const QString& text);
  QString paneText(int pane) const;
  // Every write of a pane so far, for the GUI driver of the tests.
  int writes(int pane) const { return writes_[pane]; }
  void updateCounters(std::uint64_t active, std::uint64_t waiting, int secondsToNextPoll) {
    presenter_.updateCounters(active, waiting, secondsToNextPoll);
  }
  // Draws the image of `state` (0-3) in pane 4.
  void showState(int state);

 private:
  std::array<QLabel*, paneCount> panes_{};
  std::array<int, paneCount> writes_{};
  StatusBarPresenter presenter_;
  int state_ = -1;
};

}  // namespace gui
