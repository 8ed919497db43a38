/*
 * Writes the message to the log first, then to standard error if the echo mode or a watcher calls
 * for it.
 */
#include "app/StartMessage.h"

#include "app/Logs.h"
#include "platform/Console.h"

void writeStartMessage(StartMessageEcho echo, const QString& message) {
  writelog("%s", message);
  if (echo == StartMessageEcho::always || platform::stderrIsWatched()) {
    platform::writeStderrLine(QStringLiteral("vandrel: ") + message);
  }
}
