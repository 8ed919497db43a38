// What the name of a file of an in-place hot folder held when the file was
// taken in: its device, inode and inode change time. The change time moves
// with every rename, link or unlink of the inode, so a file renamed away and
// back (with something else read under its name meanwhile) no longer
// matches, though device and inode do. Saved in files.xml, so that a file
// restored at start is checked like one taken in by this run.
#pragma once

#include <cstdint>

struct stat;

struct InPlaceIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // 0: not known (taken in without a descriptor, or by an older version)
  std::int64_t changeTimeNs = 0;

  static InPlaceIdentity of(const struct stat& status);
  bool known() const { return inode != 0; }
  bool operator==(const InPlaceIdentity&) const = default;
};
