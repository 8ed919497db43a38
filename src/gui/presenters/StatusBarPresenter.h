// What the status bar's panes 1-3 show: the number of files in work, the
// number waiting for a status code and the time to the next Quorvane poll.
// Each pane is written only when its value changed, so the one-second timer
// causes no flicker. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace gui {

class StatusBarPresenter {
 public:
  enum Pane { textPane = 0, activePane = 1, waitingPane = 2, countdownPane = 3, statePane = 4 };
  // Writes the text of one pane.
  using PaneWriter = std::function<void(int pane, const QString& text)>;

  explicit StatusBarPresenter(PaneWriter write) : write_(std::move(write)) {}

  void updateCounters(std::uint64_t active, std::uint64_t waiting, int secondsToNextPoll);

  // Empty when negative (the scheduler ended), "--:--" at 0, else minutes:seconds.
  static QString countdownText(int seconds);

 private:
  PaneWriter write_;
  std::int64_t activeShown_ = -1;
  std::int64_t waitingShown_ = -1;
  int countdownShown_ = -1;
};

}  // namespace gui
