/*
 * Holds the shown state and the tick of its last change under one mutex.
 */
#include "gui/presenters/ConnectionState.h"

namespace gui {

bool ConnectionState::set(int state, bool timeout, std::uint64_t nowTick) {
  std::lock_guard lock(mutex_);
  if (state == warning && timeout && nowTick - lastChangeTick_ < timeoutWindowMs) state = error;
  // Repeats leave the tick alone, so the window runs from the last real change.
  if (state == state_) return false;
  lastChangeTick_ = nowTick;
  state_ = state;
  return true;
}

int ConnectionState::shown() const {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace gui
