// The InDesign stand-in's server loop: listens on a Unix domain socket
// (owner-only) and serves the requests of one connection at a time, in
// order, until the process is ended. Its own executable,
// vandrel-indesign-standin, runs it.
#pragma once

#include "standins/InDesignApplication.h"

#include <QString>

namespace platform::standin {

// Returns only when the socket cannot be made (the exit code).
int runInDesignServer(const QString& socketPath, InDesignOptions options);

}  // namespace platform::standin
