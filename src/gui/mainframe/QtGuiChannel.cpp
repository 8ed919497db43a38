#include "gui/mainframe/QtGuiChannel.h"

#include "app/TraceBatch.h"
#include "platform/SanitizerHandOver.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimerEvent>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace gui {
namespace {

const QEvent::Type sendEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type queuedEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type deliverEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// WM_USER+1, sent: the sender waits on its stack until the event is gone.
// Our own lock instead of a blocking queued call, so that the hand-over is
// one the thread sanitizer sees (Qt's semaphore is out of its sight).
struct SendCall {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  std::intptr_t result = 0;
};

struct SendEvent : QEvent {
  SendEvent(int code, platform::GuiObject object, SendCall& call) : QEvent(sendEventType), code(code), object(std::move(object)), call(call) {}
  // Handled or dropped (the receiver gone, the application ended): the
  // sender goes on either way.
  ~SendEvent() override {
    const std::lock_guard guard(call.lock);
    call.finished = true;
    call.done.notify_one();
  }
  int code;
  platform::GuiObject object;
  SendCall& call;
};

}  // namespace

class QtGuiChannel::Receiver : public QObject {
 public:
  Receiver(std::atomic<GuiMessageHandler*>& handler, QtGuiChannel& channel) : handler_(handler), channel_(channel) {}

  bool event(QEvent* event) override {
    // Before the event is read: ours were published by the posting thread.
    platform::handOverReceived(event);
    if (event->type() == sendEventType) {
      auto* message = static_cast<SendEvent*>(event);
      // What was posted before the send is handled before it.
      channel_.deliverQueued();
      if (GuiMessageHandler* handler = handler_.load()) {
        message->call.result = dispatchGuiMessage(*handler, message->code, message->object);
      }
      return true;
    }
    if (event->type() == queuedEventType) {
      if (!delivery_.isActive()) delivery_.start(deliveryDelayMs, Qt::CoarseTimer, this);
      return true;
    }
    if (event->type() == deliverEventType) {
      channel_.deliverQueued();
      return true;
    }
    return QObject::event(event);
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != delivery_.timerId()) return QObject::timerEvent(event);
    delivery_.stop();
    channel_.deliverQueued();
  }

 private:
  // The queue is handed over this long after its first message: a burst of
  // files wakes the GUI thread a hundred times a second, not once a file.
  static constexpr int deliveryDelayMs = 10;
  QBasicTimer delivery_;
  std::atomic<GuiMessageHandler*>& handler_;
  QtGuiChannel& channel_;
};

QtGuiChannel::QtGuiChannel(GuiMessageHandler& handler, BoxAnswerer answerBox)
    : handler_(&handler),
      answerBox_(answerBox ? std::move(answerBox) : BoxAnswerer(showMessageBox)),
      receiver_(std::make_unique<Receiver>(handler_, *this)) {}

QtGuiChannel::~QtGuiChannel() = default;

void QtGuiChannel::detach() { handler_ = nullptr; }

bool QtGuiChannel::onGuiThread() const { return QThread::currentThread() == receiver_->thread(); }

void QtGuiChannel::post(platform::GuiMessage code, platform::GuiObject object) { postCode(static_cast<int>(code), std::move(object)); }

std::intptr_t QtGuiChannel::send(platform::GuiMessage code, platform::GuiObject object) {
  return sendCode(static_cast<int>(code), std::move(object));
}

void QtGuiChannel::postRecord(platform::GuiRecord code, std::unique_ptr<logEntryType> record) {
  postRecordCode(static_cast<int>(code), std::move(record));
}

void QtGuiChannel::postCode(int code, platform::GuiObject object) {
  if (!hasWindow()) return;
  enqueue({code, std::move(object), nullptr});
}

std::intptr_t QtGuiChannel::sendCode(int code, platform::GuiObject object) {
  if (!hasWindow()) return 0;
  if (onGuiThread()) {
    GuiMessageHandler* handler = handler_.load();
    return handler ? dispatchGuiMessage(*handler, code, object) : 0;
  }
  if (code == static_cast<int>(platform::GuiMessage::addFile)) {
    enqueue({code, std::move(object), nullptr});
    return 0;
  }
  SendCall call;
  auto* event = new SendEvent(code, std::move(object), call);
  platform::handOverPublished(event);
  QCoreApplication::postEvent(receiver_.get(), event);
  std::unique_lock wait(call.lock);
  call.done.wait(wait, [&call] { return call.finished; });
  return call.result;
}

namespace {

// The messages every file sends on its way: its row, the row's removal, the
// caption and the icon of the diagram.
bool ofBurst(const QtGuiChannel::Queued& message) {
  if (message.record) {
    return message.code == int(platform::GuiRecord::nodeCaption) || message.code == int(platform::GuiRecord::animateIcon);
  }
  return message.code == int(platform::GuiMessage::addFile) ||
         (message.code == int(platform::GuiMessage::removeRow) && message.object.fileId() != 0);
}

}  // namespace

void QtGuiChannel::enqueue(Queued message) {
  // The GUI thread's own posts are its next events, as they always were.
  const bool now = onGuiThread();
  {
    const std::lock_guard hold(queueLock_);
    queued_.push_back(std::move(message));
    if (deliveryPosted_ && !now) return;
    deliveryPosted_ = true;
  }
  auto* event = new QEvent(now ? deliverEventType : queuedEventType);
  platform::handOverPublished(event);
  QCoreApplication::postEvent(receiver_.get(), event);
}

void QtGuiChannel::deliverQueued() {
  {
    // What comes from now on needs an event of its own.
    const std::lock_guard hold(queueLock_);
    deliveryPosted_ = false;
  }
  // The trace lines of a run of a burst's messages in one write, not one
  // per message; any other message may wait (a modal box) and goes unheld.
  std::optional<TraceBatch> lines;
  for (;;) {
    if (delivering_.empty()) {
      const std::lock_guard hold(queueLock_);
      if (queued_.empty()) return;
      delivering_.swap(queued_);
    }
    Queued message = std::move(delivering_.front());
    delivering_.pop_front();
    GuiMessageHandler* handler = handler_.load();
    if (!handler) continue;
    if (!ofBurst(message)) {
      lines.reset();
    } else if (!lines) {
      lines.emplace();
    }
    if (message.record) {
      dispatchGuiRecord(*handler, message.code, std::move(message.record));
    } else {
      dispatchGuiMessage(*handler, message.code, message.object);
    }
  }
}

void QtGuiChannel::postRecordCode(int code, std::unique_ptr<logEntryType> record) {
  if (!hasWindow() || !record) return;
  enqueue({code, {}, std::move(record)});
}

platform::MessageBoxResult QtGuiChannel::messageBox(const QString& text, int style,
                                                    platform::MessageBoxResult fallback) {
  if (!hasWindow() || !onGuiThread()) return fallback;
  return answerBox_(text, style);
}

platform::MessageBoxResult showMessageBox(const QString& text, int style) {
  using Button = QMessageBox::StandardButton;
  using Result = platform::MessageBoxResult;
  QMessageBox::StandardButtons buttons = Button::Ok;
  switch (style & 0xF) {
    case 1: buttons = Button::Ok | Button::Cancel; break;
    case 2: buttons = Button::Abort | Button::Retry | Button::Ignore; break;
    case 3: buttons = Button::Yes | Button::No | Button::Cancel; break;
    case 4: buttons = Button::Yes | Button::No; break;
    case 5: buttons = Button::Retry | Button::Cancel; break;
    default: break;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & 0xF0) {
    case 0x10: icon = QMessageBox::Critical; break;
    case 0x20: icon = QMessageBox::Question; break;
    case 0x30: icon = QMessageBox::Warning; break;
    case 0x40: icon = QMessageBox::Information; break;
    default: break;
  }
  QMessageBox box(icon, QStringLiteral("Vandrel"), text, buttons);
  switch (box.exec()) {
    case Button::Cancel: return Result::cancel;
    case Button::Abort: return Result::abort;
    case Button::Retry: return Result::retry;
    case Button::Ignore: return Result::ignore;
    case Button::Yes: return Result::yes;
    case Button::No: return Result::no;
    default: return Result::ok;
  }
}

}  // namespace gui
