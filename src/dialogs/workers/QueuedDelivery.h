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
    // Qt's event queue synchronises where ThreadSanitizer cannot see it:
    // the event is made known as handed over once it is made, and whoever
    // reads it on the GUI thread (the receiver, an application's event
    // filter) takes it over first.
    auto* event = new QEvent(deliveryEvent());
    platform::handOverPublished(event);
    QCoreApplication::postEvent(&receiver_, event);
  }

 private:
  static QEvent::Type deliveryEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
  }

  class Receiver : public QObject {
   public:
    explicit Receiver(QueuedDelivery& owner) : owner_(owner) {}
    bool event(QEvent* event) override {
      // Before the event is read: the worker made it.
      platform::handOverReceived(event);
      if (event->type() != deliveryEvent()) return QObject::event(event);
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
