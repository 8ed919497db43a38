#include "gui/mainframe/QtGuiChannel.h"

#include "app/TraceBatch.h"
#include "platform/SanitizerHandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace gui {
namespace {

const QEvent::Type messageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type recordEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type sendEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type announcedEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// WM_USER+1, posted.
struct MessageEvent : QEvent {
  MessageEvent(int code, platform::GuiObject object) : QEvent(messageEventType), code(code), object(std::move(object)) {}
  int code;
  platform::GuiObject object;
};

// WM_USER+2: the event owns the record until the handler takes it.
struct RecordEvent : QEvent {
  RecordEvent(int code, std::unique_ptr<logEntryType> record)
      : QEvent(recordEventType), code(code), record(std::move(record)) {}
  int code;
  std::unique_ptr<logEntryType> record;
};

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
    if (event->type() == messageEventType) {
      const auto* message = static_cast<MessageEvent*>(event);
      if (GuiMessageHandler* handler = handler_.load()) dispatchGuiMessage(*handler, message->code, message->object);
      return true;
    }
    if (event->type() == sendEventType) {
      auto* message = static_cast<SendEvent*>(event);
      if (GuiMessageHandler* handler = handler_.load()) {
        message->call.result = dispatchGuiMessage(*handler, message->code, message->object);
      }
      return true;
    }
    if (event->type() == announcedEventType) {
      channel_.deliverAnnounced();
      return true;
    }
    if (event->type() == recordEventType) {
      auto* message = static_cast<RecordEvent*>(event);
      if (GuiMessageHandler* handler = handler_.load()) dispatchGuiRecord(*handler, message->code, std::move(message->record));
      return true;
    }
    return QObject::event(event);
  }

 private:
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
  auto* event = new MessageEvent(code, std::move(object));
  platform::handOverPublished(event);
  QCoreApplication::postEvent(receiver_.get(), event);
}

std::intptr_t QtGuiChannel::sendCode(int code, platform::GuiObject object) {
  if (!hasWindow()) return 0;
  if (onGuiThread()) {
    GuiMessageHandler* handler = handler_.load();
    return handler ? dispatchGuiMessage(*handler, code, object) : 0;
  }
  if (code == static_cast<int>(platform::GuiMessage::addFile)) {
    announceFile(std::move(object));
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

void QtGuiChannel::announceFile(platform::GuiObject object) {
  const std::lock_guard hold(announcedLock_);
  announced_.push_back(std::move(object));
  // The queue's event is on its way while the queue holds files.
  if (announced_.size() == 1) {
    auto* event = new QEvent(announcedEventType);
    platform::handOverPublished(event);
    QCoreApplication::postEvent(receiver_.get(), event);
  }
}

void QtGuiChannel::deliverAnnounced() {
  std::vector<platform::GuiObject> files;
  {
    const std::lock_guard hold(announcedLock_);
    files.swap(announced_);
  }
  GuiMessageHandler* handler = handler_.load();
  if (!handler) return;
  // The files' trace lines in one write, not one per file.
  const TraceBatch lines;
  for (const platform::GuiObject& file : files) {
    dispatchGuiMessage(*handler, static_cast<int>(platform::GuiMessage::addFile), file);
  }
}

void QtGuiChannel::postRecordCode(int code, std::unique_ptr<logEntryType> record) {
  if (!hasWindow() || !record) return;
  auto* event = new RecordEvent(code, std::move(record));
  platform::handOverPublished(event);
  QCoreApplication::postEvent(receiver_.get(), event);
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
