// A sub folder's scan state: the sorted list of the files the last scans saw
// in its directory, the files the program is writing into it, the times and
// counts of its listings and whether its database record must be saved. The
// sub folder holds it (subFolderType::scan); its lists and flags are changed
// under the sub folder's lock (see SubFolder.h for the lock order).
#pragma once

#include "model/scan/FoundFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct SubFolderScan {
  std::vector<std::unique_ptr<FoundFile>> files;       // sorted by time, then name ignoring case
  std::vector<std::unique_ptr<FoundFile>> writeFiles;  // being written by the program
  std::int64_t time = 0;
  std::int64_t previousTime = 0;
  // Raised by intake outside the tree's locks, read by workers that wait
  // for a sub folder to rest (zip after a delay).
  std::atomic<std::uint64_t> changeTick{0};
  // Changed by the scan under the parent's lock (missedScans) or its own,
  // read by workers that hold only the tree lock (is the sub folder still
  // there?): atomic, so that such a look needs no scan lock.
  std::atomic<int> missedScans{0};
  int accessFailures = 0;  // FTP: failed attempts to enter the directory
  bool changed = false;    // the database of this sub folder must be saved
  bool firstScan = false;
  int entriesSeen = 0;  // directory entries of the last listing
  // The last whole listing of the directory had a name beginning with "._"
  // (a Mac companion); true until a listing says otherwise. Intake looks for
  // a file's companion only then.
  bool listedCompanion = true;
};
