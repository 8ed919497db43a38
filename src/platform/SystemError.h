// The operating system's text for an errno value; safe from any thread.
#pragma once

#include <QString>

namespace platform {

// "Success" for 0; trailing control characters are dropped.
QString systemErrorText(int errorNumber);

}  // namespace platform
