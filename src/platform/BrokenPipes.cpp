/*
 * One sigaction call with SIG_IGN and no flags covers all threads.
 */
#include "platform/BrokenPipes.h"

#include <signal.h>

namespace platform {

void ignoreBrokenPipes() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace platform
