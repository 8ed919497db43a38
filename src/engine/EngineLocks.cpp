/*
 * Hands out one shared set of engine locks, built on first use.
 */
#include "engine/EngineLocks.h"

#include "app/Logs.h"

std::recursive_mutex& EngineLocks::logs() { return Logs::instance().mutex(); }

EngineLocks& EngineLocks::instance() {
  static EngineLocks locks;
  return locks;
}
