/*
 * Turns the two counts and the poll countdown into pane texts, and remembers the last value of
 * each to write only what changed.
 */
#include "gui/presenters/StatusBarPresenter.h"

#include "platform/Format.h"

namespace gui {

void StatusBarPresenter::updateCounters(std::uint64_t active, std::uint64_t waiting, int secondsToNextPoll) {
  // The remembered counts start at -1, which no real count equals, so a first count of 0 is still
  // written.
  if (static_cast<std::int64_t>(active) != activeShown_) {
    activeShown_ = static_cast<std::int64_t>(active);
    write_(activePane, platform::formatText("Active: %lu", static_cast<unsigned long>(active)));
  }
  if (static_cast<std::int64_t>(waiting) != waitingShown_) {
    waitingShown_ = static_cast<std::int64_t>(waiting);
    write_(waitingPane, platform::formatText("Waiting: %lu", static_cast<unsigned long>(waiting)));
  }
  if (secondsToNextPoll != countdownShown_) {
    countdownShown_ = secondsToNextPoll;
    write_(countdownPane, countdownText(secondsToNextPoll));
  }
}

QString StatusBarPresenter::countdownText(int seconds) {
  if (seconds < 0) return QString();
  if (seconds == 0) return QStringLiteral("--:--");
  // Minutes don't wrap at the hour: 125 gives "02:05", 3725 gives "62:05".
  return platform::formatText("%02i:%02i", seconds / 60, seconds % 60);
}

}  // namespace gui
