// The GUI channel of the window session: posted codes become events queued
// to the GUI thread, sent codes a blocking invoke on it (a direct call when
// the sender is the GUI thread itself). Every code reaches the handler through
// dispatchGuiMessage / dispatchGuiRecord; a record travels inside its event,
// so it is freed when the event is, handled or not.
//
// Posted codes and records, and code 4 (a file's row) sent from another
// thread, join one queue under a lock of the channel's own, in the order
// they come; one event tells the GUI thread, which takes the whole queue 10
// ms later: a burst of files (codes 4 and 7, a caption and an icon each)
// wakes it a hundred times a second, not a few times a file. Code 4's sender
// goes on at once: the file is the window's before it moves on, and the code
// 7 of its row comes after it in the queue. The sender never waits for the
// GUI thread, which may be painting. A sent code (from another thread) is
// handled after the queue, so after what its sender posted before it; a
// post of the GUI thread itself hands the queue over at its next event.
//
// detach() is the main-frame pointer going null: from then on posts and sends
// are dropped (sends answer 0) and queued codes are dropped on delivery.
//
// Qt has no re-entrant message pump: a sender that blocks while holding a
// lock the GUI thread waits for (the active-files lock, the log lock)
// deadlocks. Senders leave such locks before they send.
#pragma once

#include "gui/presenters/GuiProtocol.h"
#include "platform/GuiChannel.h"

#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace gui {

class QtGuiChannel final : public platform::GuiChannel {
 public:
  // Answers a message box on the GUI thread (the driver of the tests records them).
  using BoxAnswerer = std::function<platform::MessageBoxResult(const QString& text, int style)>;

  // Made on the GUI thread, whose event loop delivers the codes.
  explicit QtGuiChannel(GuiMessageHandler& handler, BoxAnswerer answerBox = {});
  ~QtGuiChannel() override;
  QtGuiChannel(const QtGuiChannel&) = delete;
  QtGuiChannel& operator=(const QtGuiChannel&) = delete;

  void detach();

  void post(platform::GuiMessage code, platform::GuiObject object) override;
  std::intptr_t send(platform::GuiMessage code, platform::GuiObject object) override;
  void postRecord(platform::GuiRecord code, std::unique_ptr<logEntryType> record) override;
  // A box only on the GUI thread; other threads get the fallback at once.
  platform::MessageBoxResult messageBox(const QString& text, int style,
                                        platform::MessageBoxResult fallback) override;
  bool hasWindow() const override { return handler_.load() != nullptr; }

  // Raw codes, for the protocol's own tests of codes outside the catalogue.
  void postCode(int code, platform::GuiObject object);
  std::intptr_t sendCode(int code, platform::GuiObject object);
  void postRecordCode(int code, std::unique_ptr<logEntryType> record);

  // A posted code or record (`record` set), or code 4 from another thread.
  struct Queued {
    int code = 0;
    platform::GuiObject object;
    std::unique_ptr<logEntryType> record;
  };

 private:
  class Receiver;
  bool onGuiThread() const;

  // Into the queue; its event is posted when none is on its way.
  void enqueue(Queued message);
  // On the GUI thread: the queue to the handler in its order. The messages
  // taken are the channel's until handled, so that a nested event loop (a
  // modal box) carries on with them.
  void deliverQueued();

  std::atomic<GuiMessageHandler*> handler_;
  BoxAnswerer answerBox_;
  std::unique_ptr<Receiver> receiver_;
  std::mutex queueLock_;
  std::deque<Queued> queued_;
  bool deliveryPosted_ = false;
  std::deque<Queued> delivering_;  // GUI thread only
};

// Shows a message box on the GUI thread: `style` carries the system's button
// flags (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel) and icon flags (0x10 stop, 0x20 question, 0x30 exclamation,
// 0x40 information).
platform::MessageBoxResult showMessageBox(const QString& text, int style);

}  // namespace gui
