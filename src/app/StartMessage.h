// Messages that matter at start (another instance runs, the configuration
// cannot be read or has errors, where the program folder is): a line of the
// user log, and the same text on standard error ("vandrel: " before it) so a
// terminal or the journal of a service shows it.
#pragma once

#include "platform/Format.h"

#include <QString>

enum class StartMessageEcho {
  whenWatched,  // standard error only when a terminal or the journal reads it
  always,       // the operator must learn of it however the program was started
};

void writeStartMessage(StartMessageEcho echo, const QString& message);

template <class... Args>
void startMessage(StartMessageEcho echo, const char* format, const Args&... args) {
  writeStartMessage(echo, platform::formatText(format, args...));
}
