/*
 * Turns a stat result into an identity; a change time of 2 s and 5 ns becomes 2,000,000,005.
 */
#include "model/files/InPlaceIdentity.h"

#include <sys/stat.h>

InPlaceIdentity InPlaceIdentity::of(const struct stat& status) {
  InPlaceIdentity identity;
  identity.device = std::uint64_t(status.st_dev);
  identity.inode = std::uint64_t(status.st_ino);
  identity.changeTimeNs = std::int64_t(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
  return identity;
}
