#include "engine/quorvane/ActionPosts.h"

#include <mutex>

namespace actionposts {
namespace {

std::mutex& clientMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<QuorvaneClient>& installed() {
  static std::shared_ptr<QuorvaneClient> client;
  return client;
}

}  // namespace

void install(std::shared_ptr<QuorvaneClient> client) {
  std::lock_guard lock(clientMutex());
  installed() = std::move(client);
}

std::shared_ptr<QuorvaneClient> current() {
  std::lock_guard lock(clientMutex());
  return installed();
}

}  // namespace actionposts
