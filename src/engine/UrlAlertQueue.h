// The URL calls of the folder alerts, made one after another on a thread of
// their own: a folder error is set by scanning and copying workers, some of
// them holding a folder lock, and a slow or hanging alert server must not
// hold them up. Calls are made in the order they were posted, so a folder's
// clearing call never overtakes its alert.
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class UrlAlertQueue {
 public:
  explicit UrlAlertQueue(int timeoutSeconds = 20);
  // Finishes the call in progress; calls still waiting are dropped (traced).
  ~UrlAlertQueue();
  UrlAlertQueue(const UrlAlertQueue&) = delete;
  UrlAlertQueue& operator=(const UrlAlertQueue&) = delete;

  void post(const QString& address);
  // Blocks until every posted call was made.
  void waitIdle();

 private:
  void run(std::stop_token stop);

  const int timeoutSeconds_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<QString> pending_;
  bool calling_ = false;
  std::jthread thread_;  // last: started after the members it uses
};
