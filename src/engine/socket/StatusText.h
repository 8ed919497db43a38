// The status bar text (WM_USER+2 code 1); dropped when no window shows it.
#pragma once

#include "platform/GuiChannel.h"

#include <memory>

namespace socketlink {

inline void setStatusText(const QString& text) {
  constexpr int guiStatusText = 1;
  auto record = std::make_unique<logEntryType>();
  record->text = text;
  platform::guiChannel().postRecord(guiStatusText, std::move(record));
}

}  // namespace socketlink
