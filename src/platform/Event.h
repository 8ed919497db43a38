// A Windows-style event: manual-reset events stay signalled until reset;
// auto-reset events release exactly one waiter and reset themselves.
// waitAny() waits on several events at once and reports the first signalled
// one by index, which is how every worker waits on "stop" and "work".
#pragma once

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

namespace platform {

class Event {
 public:
  static constexpr std::uint32_t infinite = 0xFFFFFFFFu;
  static constexpr int timedOut = -1;

  explicit Event(bool manualReset = false, bool initiallySet = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  bool isSet() const;
  // True when the event was signalled within timeoutMs (and consumed, if auto-reset).
  bool wait(std::uint32_t timeoutMs = infinite);

  // Index of the first signalled event in `events`, or timedOut.
  static int waitAny(std::span<Event* const> events, std::uint32_t timeoutMs = infinite);
  static int waitAny(std::initializer_list<Event*> events, std::uint32_t timeoutMs = infinite) {
    return waitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
  }

 private:
  struct Waiter;
  bool tryConsume();
  void addWaiter(Waiter* waiter);
  void removeWaiter(Waiter* waiter);

  const bool manualReset_;
  mutable std::mutex mutex_;
  bool signalled_;
  std::vector<Waiter*> waiters_;
};

}  // namespace platform
