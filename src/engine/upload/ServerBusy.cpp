/*
 * Decides when a worker may use an FTP server that others share, from the last use and a reserved
 * next turn. Workers ask isBusyFor, wait for retryWait if refused, and stamp the record when they
 * start.
 */
#include "engine/upload/ServerBusy.h"

#include "model/flow/FolderNode.h"

#include <algorithm>

void serverBusyType::stamp(const void* user, bool tickOnly, std::uint64_t now) {
  lastUseTick = now;
  lastUser = tickOnly ? nullptr : user;
  const void* turn = user;
  // Clears the turn only if this user holds it; another worker's turn survives.
  nextUser.compare_exchange_strong(turn, nullptr);
}

bool serverBusyType::isBusyFor(const void* user, int busyMs, std::uint64_t now) {
  const auto busy = static_cast<std::uint64_t>(std::max(busyMs, 0));
  const void* last = lastUser.load();
  const std::uint64_t since = lastUseTick.load();
  // The first comparison keeps the unsigned subtraction from wrapping when the stamp is newer than
  // `now`.
  const bool inBusyTime = last != nullptr && (now <= since || now - since <= busy);
  const void* next = nextUser.load();
  const std::uint64_t turnedAway = nextUserTick.load();
  const bool turnHeld = next != nullptr && now >= turnedAway && now - turnedAway <= busy + turnHoldMs;
  if (inBusyTime) {
    if (last == user) return false;
    if (!turnHeld || next == user) {
      nextUser = user;
      nextUserTick = now;
    }
    return true;
  }
  // With busy 2000 and A's stamp at 10000, B is refused at 11000 and gets the turn. At 12001 C is
  // still refused but B may go; from 14001 the turn has lapsed.
  return turnHeld && next != user;
}

std::uint64_t serverBusyType::retryWait(int busyMs, std::uint64_t now) const {
  const std::uint64_t since = lastUseTick.load();
  const std::uint64_t elapsed = now > since ? now - since : 0;
  const auto busy = static_cast<std::uint64_t>(busyMs);
  return (elapsed < busy ? busy - elapsed : 0) + 10;
}

serverBusyType& ServerBusyTable::recordFor(const FolderNode& folder) {
  const QString key = folder.settings.ftphostname.toLower() + QLatin1Char(':') + QString::number(folder.settings.ftpport);
  std::lock_guard guard(mutex_);
  auto& record = records_[key];
  if (!record) record = std::make_unique<serverBusyType>();
  return *record;
}

void ServerBusyTable::clear() {
  std::lock_guard guard(mutex_);
  // Records are reset, not erased, because recordFor hands out references to them.
  for (auto& [key, record] : records_) record->stamp(nullptr, true, 0);
  service_.stamp(nullptr, true, 0);
}
