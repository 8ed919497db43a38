#include "controls/GraphvizContext.h"

#include <graphviz/gvc.h>

namespace controls {

namespace {

std::mutex& graphvizLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

GraphvizLease::GraphvizLease() : lock_(graphvizLock()) {
  // Kept for the process on purpose (see the header): freeing it at exit
  // would lose its configuration text, which the leak checker then reports.
  static GVC_t* const process = gvContext();
  context_ = process;
}

}  // namespace controls
