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

  // A worker selects a file for the server, connects, transfers; with
  // tickOnly (a failed transfer) the record keeps no user.
  void stamp(const void* user, bool tickOnly, std::uint64_t now);

  // Busy for `user`: another worker used the server and not more than
  // `busyMs` have passed since.
  bool isBusyFor(const void* user, int busyMs, std::uint64_t now) const;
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
