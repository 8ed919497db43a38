// Hands what a worker thread reported over to the GUI thread: post(), from
// any thread, queues one call of `deliver` on the thread that made the
// object; posts that come before that call starts join it (it takes what
// was reported until then under its owner's lock). Destroying the object
// drops a queued call, so its owner stops the worker first.
#pragma once

#include "platform/SanitizerHandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <functional>

namespace dialogs {

class QueuedDelivery {
 public:
  explicit QueuedDelivery(std::function<void()> deliver) : deliver_(std::move(deliver)), receiver_(*this) {}

  void post() {
    if (posted_.exchange(true)) return;
    // An event of our own rather than a queued functor: the sanitizer cannot
    // see Qt's queue, so the hand-over is told to it around the event.
    auto* event = new QEvent(QEvent::User);
    platform::handOverPublished(event);
    QCoreApplication::postEvent(&receiver_, event);
  }

 private:
  class Receiver : public QObject {
   public:
    explicit Receiver(QueuedDelivery& owner) : owner_(owner) {}
    bool event(QEvent* event) override {
      platform::handOverReceived(event);
      if (event->type() != QEvent::User) return QObject::event(event);
      owner_.posted_ = false;
      owner_.deliver_();
      return true;
    }

   private:
    QueuedDelivery& owner_;
  };

  std::function<void()> deliver_;
  std::atomic<bool> posted_ = false;
  Receiver receiver_;
};

}  // namespace dialogs
