// The Quorvane client through which actions post their documents. The
// engine installs it when it creates the client and removes it when it drops
// it; without one (no Quorvane server set) a post fails with a message.
//
// Threads: install and current may be called from any thread.
#pragma once

#include <memory>

class QuorvaneClient;

namespace actionposts {

void install(std::shared_ptr<QuorvaneClient> client);
std::shared_ptr<QuorvaneClient> current();

}  // namespace actionposts
