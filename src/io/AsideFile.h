// The one way the program writes a file into a folder others may write to:
// a new file under a hidden temporary name beside the target, made with
// O_EXCL (so a link planted at that name is never followed), written,
// then renamed onto the target's name. A rename replaces whatever the name
// holds, a symlink included, and never writes through it; without the
// overwrite rule's consent an existing name stays untouched. The temporary
// file goes when the object goes unless it was committed, so a write that
// fails anywhere leaves nothing behind.
//
// This layer includes nothing of ours and only Qt Core, so every layer (the
// PDF layer too) writes through it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

#include <sys/types.h>

namespace io {

// The program's temporary names: ".<target name>.vandrel-<process id>-<random>.vdtmp",
// a form no user picks by chance (a long target name is cut to leave the
// form room within 255 bytes); the random part is 8 hexadecimal digits
// (AsideFile) or 6 letters and digits (the stream store's mkostemps).
QString asideNameStart(const QString& targetName);
// True when `name` is of that form (for `targetName`, in the second form).
bool isAsideName(const QString& name);
bool isAsideNameOf(const QString& name, const QString& targetName);

class AsideFile {
 public:
  // Creates ".<target name>.vandrel-<pid>-<random>.vdtmp" in the target's folder with
  // exactly `mode` (the umask does not apply). valid() is false on failure,
  // errno tells why.
  AsideFile(const QString& target, mode_t mode, bool writeThrough = false);
  ~AsideFile();
  AsideFile(const AsideFile&) = delete;
  AsideFile& operator=(const AsideFile&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const QString& path() const { return path_; }
  const QString& target() const { return target_; }
  // Writes all of `bytes`; false with errno set on failure.
  bool write(QByteArrayView bytes);
  // Flushes the content to disk (before a source goes, or a file replaces another).
  bool sync();
  // Closes the file, reporting delayed write errors.
  bool close();
  // Renames into place; without `replace` an existing target (a link too)
  // stays and errno is EEXIST.
  bool commit(bool replace);
  // sync, close and commit in one: what a whole-file writer does last.
  bool finish(bool replace);

 private:
  QString target_;
  QString path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Renames `from` to `to` unless `to` exists (a dangling link counts);
// false with errno EEXIST then.
bool renameNoReplace(const QString& from, const QString& to);

// Writes `bytes` as the whole file `path` through an AsideFile, flushed to
// disk before the rename; false with errno set on failure.
bool writeWholeFile(const QString& path, QByteArrayView bytes, mode_t mode, bool replace = true);

// The bytes an unprivileged writer may still put into the folder's file
// system: checked before a large write; nothing when it cannot be asked.
std::optional<std::uint64_t> freeSpace(const QString& folder);

// The mode of files the program creates for others to read (deliveries:
// PDFs, zips, XML, attachments written into target folders). Set once at
// start-up from the settings, before any worker runs; 0644 until then.
mode_t deliveryMode();
void setDeliveryMode(mode_t mode);

}  // namespace io
