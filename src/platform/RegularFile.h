// Opening a file that came from outside (a hot folder) for reading, safely:
// the name is resolved once, without following a symlink, and only a regular
// file is accepted, so a symlink swapped in after a scan cannot deliver
// another file's content and a FIFO or device cannot block the reader.
// Read through the returned descriptor only, never through the name again.
#pragma once

#include "platform/UniqueFd.h"

#include <QString>

#include <cerrno>

#include <sys/stat.h>

namespace platform {

// errno after a refusal of something that is not a regular file (and not a symlink).
inline constexpr int notRegularFileError = EINVAL;

// A descriptor open for reading (blocking reads, close-on-exec) and its
// status, or -1 with errno set: ELOOP for a symlink, `notRegularFileError`
// for a FIFO, device, socket or folder, else the error of open.
int openRegularFile(const QString& path, struct stat& status);

// Why openRegularFile refused, for logs: the system's text, except for the
// two refusals above, which are named plainly.
QString openRegularFileErrorText(int error);

// A descriptor of our own for reading a file the program made or has checked
// (symlinks followed, as QFile follows them); invalid with errno set on
// failure. Our code reads and writes only descriptors it opened itself: Qt
// opens and closes out of the thread sanitizer's sight, so a number Qt closed
// and the system gave out again would look to it like one file used by two
// threads at once.
UniqueFd openForReading(const QString& path);

}  // namespace platform
