// A new file under a hidden temporary name beside its final target. Removed
// when the object goes unless it was committed: a copy that fails anywhere
// leaves nothing behind in the target folder.
#pragma once

#include "platform/UniqueFd.h"

#include <QString>

namespace copyengine {

class TempTarget {
 public:
  // Creates ".<target name>.<random>.vdtmp" with exactly `mode` (the umask
  // does not apply).
  // valid() is false on failure, errno tells why.
  TempTarget(const QString& target, mode_t mode, bool writeThrough);
  ~TempTarget();
  TempTarget(const TempTarget&) = delete;
  TempTarget& operator=(const TempTarget&) = delete;

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  const QString& path() const { return path_; }
  // Closes the file, reporting delayed write errors.
  bool close() { return fd_.close(); }
  // Renames into place; without `replace` an existing target stays and errno
  // is EEXIST.
  bool commit(bool replace);

 private:
  QString target_;
  QString path_;
  platform::UniqueFd fd_;
  bool committed_ = false;
};

}  // namespace copyengine
