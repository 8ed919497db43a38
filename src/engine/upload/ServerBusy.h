// The server-busy record that lets several transfer workers share one FTP
// server politely: the tick at which a worker last started to use the server
// and which worker that was. One record per server; all folders on the same
// server (host and port) share it.
//
// Read and written without a lock: a stale value only delays or advances the
// next connection by one busy time.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class FolderNode;

struct serverBusyType {
  // platform::tickCount() of the last time a worker started to use the server.
  std::atomic<std::uint64_t> lastUseTick{0};
  // The worker that stamped it (any stable identity), or null.
  std::atomic<const void*> lastUser{nullptr};
  // The worker that was turned away and has the next turn, and when it was
  // turned away: without it, a worker that comes back as the busy time ends
  // (a hot folder's poll) could take the server again before the waiting
  // one every time, and keep an upload from it for ever.
  std::atomic<const void*> nextUser{nullptr};
  std::atomic<std::uint64_t> nextUserTick{0};
  // How long after the busy time a turn is held for a worker that does not come back.
  static constexpr std::uint64_t turnHoldMs = 1000;

  // A worker selects a file for the server, connects, transfers; with
  // tickOnly (a failed transfer) the record keeps no user. A worker that had
  // the next turn has taken it.
  void stamp(const void* user, bool tickOnly, std::uint64_t now);

  // Busy for `user`: another worker used the server and not more than
  // `busyMs` have passed since (`user` then has the next turn, unless
  // another worker holds it), or the busy time is over and another worker
  // holds the next turn. A worker going on within its own busy time never waits.
  bool isBusyFor(const void* user, int busyMs, std::uint64_t now);
  // How long a worker waits before it looks again: the rest of the busy time
  // plus 10 ms, so it wakes just after the server is free.
  std::uint64_t retryWait(int busyMs, std::uint64_t now) const;
};

// The records of an engine (EngineServices::serverBusy), one per server. The
// scheduler's set-up asks for the record of every FTP folder; the service's
// own FTP server has its own.
class ServerBusyTable {
 public:
  // The record shared by every folder on the same server as `folder`.
  serverBusyType& recordFor(const FolderNode& folder);
  // The record of the service's FTP server (never shared with hot folders).
  serverBusyType& serviceRecord() { return service_; }
  // After the stop of processing: every record starts afresh.
  void clear();

 private:
  std::mutex mutex_;
  std::map<QString, std::unique_ptr<serverBusyType>> records_;
  serverBusyType service_;
};
