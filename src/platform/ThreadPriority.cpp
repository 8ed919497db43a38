#include "platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

int niceForPriority(int priority) { return -5 * std::clamp(priority, -2, 2); }

bool applyThreadPriority(int priority, int& error) {
  // On Linux the nice value belongs to the thread named by its id.
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceForPriority(priority)) == 0) return true;
  error = errno;
  return false;
}

}  // namespace platform
