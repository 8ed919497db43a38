// The two steps every appending writer here takes: open a file for appending
// (created when missing, never inherited by child programs) and hand the
// kernel all of a buffer, which for a regular file it appends in one piece.
#pragma once

#include "platform/UniqueFd.h"

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace platform {

// Invalid (with errno) when the file cannot be opened or `path` is empty.
UniqueFd openForAppending(const QString& path, mode_t mode);
// Writes all of `bytes`, again after a signal; false (with errno) on an error.
bool writeAll(int fd, QByteArrayView bytes);

}  // namespace platform
