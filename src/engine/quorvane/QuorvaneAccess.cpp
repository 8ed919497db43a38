/*
 * Holds one shared client pointer behind a mutex; both sit in a function-local static, built at
 * first use, so a caller during static initialisation finds them ready.
 */
#include "engine/quorvane/QuorvaneAccess.h"

#include <mutex>

namespace {

struct ActiveClient {
  std::mutex lock;
  std::shared_ptr<QuorvaneClient> client;  // under lock
};

ActiveClient& activeClient() {
  static ActiveClient active;
  return active;
}

}  // namespace

std::shared_ptr<QuorvaneClient> activeQuorvaneClient() {
  ActiveClient& active = activeClient();
  std::lock_guard guard(active.lock);
  return active.client;
}

void setActiveQuorvaneClient(std::shared_ptr<QuorvaneClient> client) {
  ActiveClient& active = activeClient();
  std::lock_guard guard(active.lock);
  active.client = std::move(client);
}
