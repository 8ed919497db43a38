// Where a writer of a whole file (a PDF, an image, an unpacked entry) puts
// it: a path, written through an AsideFile of the writer's own that is
// renamed onto it when complete; or a file reserved beside its target
// (StagedFiles::reserve), written in place through the handle the
// reservation holds and renamed later by its holder. A reserved file was made
// with O_EXCL and is never opened again by name, so nothing planted at its
// name since is written through; and no second hidden file is made beside it.
#pragma once

#include "io/AsideFile.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace io {

class WriteTarget {
 public:
  // Implicit: a path stays the plain target of every whole-file writer.
  WriteTarget(const QString& path) : path_(path) {}                                      // NOLINT: a path as it stands
  WriteTarget(AsideFile& reserved) : path_(reserved.target()), reserved_(&reserved) {}  // NOLINT: the reserved file

  // The name the file gets (for messages).
  const QString& path() const { return path_; }
  // The reserved file, or null for a path.
  AsideFile* reserved() const { return reserved_; }

 private:
  QString path_;
  AsideFile* reserved_ = nullptr;
};

// The file one writer writes whole to its target, for as long as it writes.
class TargetFile {
 public:
  // A new hidden file beside a path (with exactly `mode`), or the reserved
  // file, emptied if a writer wrote to it before. valid() is false on
  // failure (a reserved file already closed: EBADF), errno tells why.
  TargetFile(const WriteTarget& target, mode_t mode);
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  bool valid() const { return file_ && file_->valid(); }
  int fd() const { return file_->fd(); }
  // The name the file gets (for messages).
  const QString& target() const { return target_; }
  // Writes all of `bytes`; false with errno set on failure.
  bool write(QByteArrayView bytes) { return file_->write(bytes); }
  // Flushes (with the folder's DeferredSync, if any) and closes the file; a
  // path's file is then renamed onto it, replacing what is there only with
  // `replace`. A reserved file is its holder's to rename.
  bool finish(bool replace = true);

 private:
  QString target_;
  std::optional<AsideFile> own_;
  AsideFile* file_ = nullptr;
};

// Writes `bytes` as the whole file of `target` through a TargetFile; false
// with errno set on failure.
bool writeWholeFile(const WriteTarget& target, QByteArrayView bytes, mode_t mode, bool replace = true);

}  // namespace io
