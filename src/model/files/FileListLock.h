// The lock an action or worker takes to change a file in work: the lock of
// the list that holds the file. A file on no list (not taken in yet, or a
// test's own record) is reached by no other thread, so it needs none.
#pragma once

#include "model/files/ActiveFiles.h"
#include "model/files/File.h"

[[nodiscard]] inline ActiveFilesLock lockListOf(const File& file) {
  return file.list() ? file.list()->lock() : ActiveFilesLock();
}
