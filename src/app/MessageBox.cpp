/*
 * Traces a message, then returns whatever the GUI channel answers.
 */
#include "app/MessageBox.h"

#include <cstring>

namespace messagebox_detail {

platform::MessageBoxResult show(const QString& text, int style, platform::MessageBoxResult fallback) {
  debugLog("MBOX : %s", text);
  return platform::guiChannel().messageBox(text, style, fallback);
}

QString lastErrorText(int errorNumber, const QString& callerText) {
  char buffer[512];
  // GNU strerror_r may return a static string and leave buffer untouched, so only its return value
  // is read.
  const QString system = QString::fromLocal8Bit(strerror_r(errorNumber, buffer, sizeof buffer));
  return platform::formatText("Error (%lu) %s:%s", static_cast<unsigned long>(errorNumber), callerText, system);
}

}  // namespace messagebox_detail
