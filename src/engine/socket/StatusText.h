// The status bar text (GuiRecord::statusText); dropped when no window shows it.
#pragma once

#include "platform/GuiChannel.h"

#include <memory>

namespace socketlink {

inline void setStatusText(const QString& text) {
  auto record = std::make_unique<logEntryType>();
  record->text = text;
  platform::guiChannel().postRecord(platform::GuiRecord::statusText, std::move(record));
}

}  // namespace socketlink
