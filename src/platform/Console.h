// Standard error as a channel to the operator: a terminal, or the systemd
// journal of a service. Lines written when nobody reads it are lost harmlessly.
#pragma once

#include <QString>

namespace platform {

// True when standard error is a terminal or the journal (systemd sets
// JOURNAL_STREAM to the device and inode of the stream it attached).
bool stderrIsWatched();

// Writes the text and a line end to standard error in one write. A reader
// that has gone away costs the line, never the process (no SIGPIPE).
void writeStderrLine(const QString& text);

}  // namespace platform
