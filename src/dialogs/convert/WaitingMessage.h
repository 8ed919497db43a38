// The message window a settings page shows while it waits for an
// application to start; it closes when the wait ends or the page goes.
#pragma once

#include "dialogs/actionpages/ActionSheetHost.h"

#include <QString>

namespace dialogs {

class WaitingMessage {
 public:
  WaitingMessage(const ActionSheetHost& host, QString text) : host_(host), text_(std::move(text)) {}
  ~WaitingMessage() { show(false); }
  WaitingMessage(const WaitingMessage&) = delete;
  WaitingMessage& operator=(const WaitingMessage&) = delete;

  void show(bool on) {
    if (on == shown_ || !host_.messageWindow) return;
    shown_ = on;
    host_.messageWindow(on ? text_ : QString());
  }

 private:
  const ActionSheetHost& host_;
  QString text_;
  bool shown_ = false;
};

}  // namespace dialogs
