// A file kept open for appending lines that still follows its name: before
// each append the name is looked up, and when it no longer is the open file
// (renamed, deleted or replaced by someone else) the name is opened again,
// created when missing. One look-up per append is cheaper than opening and
// closing the file for every line, and a log that was moved aside or
// cleared gets its next line under its name, as when it was opened each time.
// Not thread-safe: the owner serialises the calls.
#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace platform {

class NamedAppendFile {
 public:
  // Appends `bytes` in one write; false (with errno) when the file cannot be
  // opened or written.
  bool append(const QString& path, const QByteArray& bytes);
  // Closes the file; the next append opens the name again.
  void close() { file_.reset(); }

 private:
  bool stillNamed(const QByteArray& name) const;

  UniqueFd file_;
  QByteArray name_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace platform
