#include "platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <pthread.h>
#include <sched.h>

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

bool runAsBatchThread(int& error) {
  const sched_param none{};
  error = ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none);
  return error == 0;
}

}  // namespace platform
