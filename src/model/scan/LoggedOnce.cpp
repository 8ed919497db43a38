/*
 * Tells whether a key is new by trying to insert it.
 */
#include "model/scan/LoggedOnce.h"

bool LoggedOnce::first(const QString& key) {
  std::lock_guard guard(mutex_);
  if (keys_.size() > limit) keys_.clear();
  return keys_.insert(key).second;
}
