// Messages for the operator. Every text is traced as "MBOX : %s". Where no
// operator can answer (service mode, worker threads) the box never blocks:
// the text is logged and the default answer returned at once.
#pragma once

#include "app/Logs.h"
#include "platform/Format.h"
#include "platform/GuiChannel.h"

namespace messagebox_detail {
platform::MessageBoxResult show(const QString& text, int style, platform::MessageBoxResult fallback);
QString lastErrorText(int errorNumber, const QString& callerText);
}

template <class... Args>
void MBOX(const char* format, const Args&... args) {
  messagebox_detail::show(platform::formatText(format, args...).left(3000), 0, platform::MessageBoxResult::ok);
}

// `style` holds the caller's button and icon flags; `fallback` answers when
// nobody can.
template <class... Args>
platform::MessageBoxResult MBOXStyle(int style, platform::MessageBoxResult fallback, const char* format,
                                     const Args&... args) {
  return messagebox_detail::show(platform::formatText(format, args...).left(3000), style, fallback);
}

// Shows "Error (%lu) %s:%s" for errno; returns the error number.
template <class... Args>
int showLastErrorBox(const char* format, const Args&... args) {
  const int errorNumber = errno;
  const QString text = messagebox_detail::lastErrorText(errorNumber, platform::formatText(format, args...).left(1234));
  debugLog("Last error box %s", text);
  platform::guiChannel().messageBox(text, 0, platform::MessageBoxResult::ok);
  return errorNumber;
}
