// The state image of the status bar (0 connected, 1 stopped, 2 error, 3
// warning) as setConnectionState keeps it: a warning caused by an Internet
// time-out within 3,000,000 ms of the last change shows as an error, and a
// state equal to the shown one changes nothing (no repaint is posted).
// Thread-safe: workers set it, the GUI thread reads it.
#pragma once

#include <cstdint>
#include <mutex>

namespace gui {

class ConnectionState {
 public:
  static constexpr int connected = 0;
  static constexpr int stopped = 1;
  static constexpr int error = 2;
  static constexpr int warning = 3;
  static constexpr std::uint64_t timeoutWindowMs = 3'000'000;

  // True when the shown state changed (the caller posts the repaint, code 2).
  bool set(int state, bool timeout, std::uint64_t nowTick);
  int shown() const;

 private:
  mutable std::mutex mutex_;
  int state_ = stopped;
  std::uint64_t lastChangeTick_ = 0;
};

}  // namespace gui
