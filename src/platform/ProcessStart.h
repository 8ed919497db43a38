// When this process started, in milliseconds since 1970 (from /proc; never
// later than the true start): a temporary file of the program's own whose
// last write is older was left by an earlier run.
#pragma once

#include <QtGlobal>

namespace platform {

// 0 when /proc cannot tell.
qint64 processStartMs();

}  // namespace platform
