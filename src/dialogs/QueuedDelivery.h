// Hands what a worker thread reported over to the GUI thread: post(), from
// any thread, queues one call of `deliver` on the thread that made the
// object; posts that come before that call starts join it (it takes what
// was reported until then under its owner's lock). Destroying the object
// drops a queued call, so its owner stops the worker first.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>

namespace dialogs {

class QueuedDelivery {
 public:
  explicit QueuedDelivery(std::function<void()> deliver) : deliver_(std::move(deliver)) {}

  void post() {
    if (posted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        &receiver_,
        [this] {
          posted_ = false;
          deliver_();
        },
        Qt::QueuedConnection);
  }

 private:
  std::function<void()> deliver_;
  std::atomic<bool> posted_ = false;
  QObject receiver_;
};

}  // namespace dialogs
