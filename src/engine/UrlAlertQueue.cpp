/*
 * Runs alert calls one at a time on its own thread. post() appends an address and wakes run(),
 * which takes the front one, parses it and sends it.
 */
#include "engine/UrlAlertQueue.h"

#include "app/Logs.h"
#include "engine/UrlAlert.h"

UrlAlertQueue::UrlAlertQueue(int timeoutSeconds)
    : timeoutSeconds_(timeoutSeconds), thread_([this](std::stop_token stop) { run(stop); }) {}

UrlAlertQueue::~UrlAlertQueue() {
  thread_.request_stop();
  thread_.join();
  for (const QString& address : pending_) {
    debugLog("folderAlertStruct::sendAlert not called at exit: %s", maskedAlertAddress(address));
  }
}

void UrlAlertQueue::post(const QString& address) {
  {
    std::lock_guard guard(mutex_);
    pending_.push_back(address);
  }
  changed_.notify_all();
}

void UrlAlertQueue::waitIdle() {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [this] { return pending_.empty() && !calling_; });
}

void UrlAlertQueue::run(std::stop_token stop) {
  std::unique_lock guard(mutex_);
  while (changed_.wait(guard, stop, [this] { return !pending_.empty(); })) {
    const QString address = pending_.front();
    pending_.pop_front();
    // Set under the same lock as the pop, so waitIdle() cannot find the queue empty while a call
    // is running. The lock is released for the call itself, so post() does not wait for the
    // server.
    calling_ = true;
    guard.unlock();
    sendAlert(parseAlertAddress(address), timeoutSeconds_);
    guard.lock();
    calling_ = false;
    changed_.notify_all();
  }
}
