// The Quorvane client of the running engine, for the actions that post to
// Quorvane from the workers that run them (an action's doAction has no other
// way to reach it). The engine sets it when it creates the client and clears
// it before the client goes; null when no Quorvane server is set.
//
// Threads: any; the pointer is guarded by its own lock, and a caller keeps
// the client alive through the returned reference while it posts.
#pragma once

#include <memory>

class QuorvaneClient;

std::shared_ptr<QuorvaneClient> activeQuorvaneClient();
void setActiveQuorvaneClient(std::shared_ptr<QuorvaneClient> client);
