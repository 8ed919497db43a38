// The keys of messages already logged, so that a message about the same thing
// (a rejected file while it stays unchanged) is logged once. Bounded: past
// `limit` keys it forgets them all and starts again. Its own lock guards the
// keys; safe from any thread.
#pragma once

#include <QString>

#include <cstddef>
#include <mutex>
#include <set>

class LoggedOnce {
 public:
  static constexpr std::size_t limit = 10'000;

  // True the first time `key` is seen (since the keys were last forgotten).
  bool first(const QString& key);

 private:
  std::mutex mutex_;
  std::set<QString> keys_;  // under mutex_
};
