/*
 * Copies or moves one file and reports failures as CWException with an error number and path. A
 * move first tries a rename and falls back to a block copy only when the file systems differ. The
 * block copy writes to an AsideFile, checks length and hash, adds attributes and time, and only
 * then commits it under the target name; a moved source is deleted last. The rename helpers at the
 * end report through errno instead, so callers read it before doing anything else. copyFile2() is
 * the plainer path, without hash, attributes or companion.
 */
#include "engine/copy/CopyEngine.h"

#include "app/CWException.h"
#include "app/cipher/Md5Crc.h"
#include "app/TraceBatch.h"
#include "engine/copy/CopyErrors.h"
#include "engine/copy/HashStream.h"
#include "engine/copy/StreamCopy.h"
#include "io/AsideFile.h"
#include "platform/BackgroundClose.h"
#include "platform/UniqueFd.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/streams/AppleDouble.h"
#include "platform/streams/StreamStore.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace copyengine {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Never returns, so callers may go on as if the failed case were excluded. The exception is traced
// here, before it is thrown.
[[noreturn]] void fail(CopyError number, const QString& text, const QString& path) {
  CWException e(text, number);
  e.setPath(path);
  debugLog("throwW %s", e.message());
  throw e;
}

// Bytes free for us in the folder; nothing when it cannot be asked.
std::uint64_t fileLength(int fd) {
  // Zeroed first, so a failed fstat reads as length 0, which the length checks then reject for any
  // copy that has bytes.
  struct stat st {};
  ::fstat(fd, &st);
  return static_cast<std::uint64_t>(st.st_size);
}

using Attributes = std::vector<std::pair<QByteArray, QByteArray>>;

// Carries every user.* attribute over; the others belong to the system. The
// attributes the target refused are returned (Mac streams then go into the
// target's companion).
Attributes copyUserAttributes(int in, int out, const QString& source, const QString& target) {
  Attributes refused;
  // Asked with no buffer, the call returns only the size needed; the same two steps fetch each
  // value below.
  const ssize_t listSize = ::flistxattr(in, nullptr, 0);
  if (listSize < 0) {
    writelog("Could not open %s to copy ADS", source);
    return refused;
  }
  QByteArray names(listSize, '\0');
  const ssize_t got = listSize > 0 ? ::flistxattr(in, names.data(), static_cast<std::size_t>(names.size())) : 0;
  bool any = false;
  // The list is names each ended by a NUL, so the split leaves an empty last piece, which the
  // prefix test skips. A negative count from the second call is clamped to 0.
  for (const QByteArray& name : names.left(std::max<ssize_t>(got, 0)).split('\0')) {
    if (!name.startsWith("user.")) continue;
    any = true;
    const ssize_t size = ::fgetxattr(in, name.constData(), nullptr, 0);
    QByteArray value(std::max<ssize_t>(size, 0), '\0');
    const ssize_t read = size >= 0 ? ::fgetxattr(in, name.constData(), value.data(), static_cast<std::size_t>(value.size())) : -1;
    if (read < 0) {
      writelog("Error copying ADS %s", QString::fromUtf8(name));
      continue;
    }
    if (::fsetxattr(out, name.constData(), value.constData(), static_cast<std::size_t>(read), 0) != 0) {
      debugLog("Could not add alternate data stream %s", QString::fromUtf8(name));
      // Drops the five characters of "user.", because the companion code compares bare stream
      // names. The value is cut to what was really read, in case the attribute shrank between the
      // two calls.
      refused.emplace_back(name.mid(5), value.left(read));
      continue;
    }
    debugLog("ADS %s copied for %s to %s", QString::fromUtf8(name), source, target);
  }
  if (!any) debugLog("%s contains no ADS", source);
  return refused;
}

// The Mac streams the target's file system refused as attributes go into its
// companion.
void storeRefusedStreams(const Attributes& refused, const QString& target) {
  for (const auto& [name, value] : refused) {
    // Only the two Mac streams have a place in the companion; other refused attributes are left
    // behind, with the trace line from copyUserAttributes() as their record.
    if (name != platform::streams::afpInfoStream && name != platform::streams::afpResourceStream) continue;
    if (!platform::streams::writeStream(target, name.constData(), value)) {
      writelog("Could not add alternate data stream %s to %s", QString::fromLatin1(name), target);
    }
  }
}

void writeHashStream(int out, const QString& target, const HashStream& stream) {
  const std::optional<QByteArray> bytes = encodeHashStream(stream);
  // Flag 0 creates or replaces, so a stream of this name carried over from the source gives way to
  // the new one. A failure is only traced: the copy is valid without it.
  if (!bytes || ::fsetxattr(out, hashStreamAttribute, bytes->constData(), static_cast<std::size_t>(bytes->size()), 0) != 0) {
    debugLog("Could not add alternate data stream %s to %s", QString::fromLatin1(hashStreamAttribute), target);
  }
}

bool setTimes(int fd, qint64 time) {
  // The first entry is the access time, left as it is; the second is the modification time in
  // whole seconds.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time), 0}};
  return ::futimens(fd, times) == 0;
}

// Errors of the source's own kind are named plainly; the rest by the system.
QString sourceErrorText(int error) {
  return error == ELOOP || error == platform::notRegularFileError ? platform::openRegularFileErrorText(error)
                                                                  : platform::systemErrorText(error);
}

// A move on one file system: the rename itself tells whether the target is
// on another file system (EXDEV, nothing changed), so no device is looked up
// for a file that moves. Nothing when the block copy must move it.
std::optional<CopyResult> renameInPlace(const CopyRequest& request) {
  bool replaced = request.replaceExisting;
  // Only renameFileInWork() fills this. For other requests the mode stays 0, timeKept is false,
  // and the time is set in every case.
  struct stat arrived {};
  const bool renamed = request.fromTempFolder
                           ? renameFileInWork(request.source, request.target, request.replaceExisting, &replaced, &arrived)
                           : renameRegularFile(request.source, request.target, request.replaceExisting);
  if (!renamed) {
    // Saved at once, since the calls below may overwrite errno.
    const int error = errno;
    if (error == EXDEV) return std::nullopt;
    // A missing target folder on another file system is the block copy's
    // error (25), as when the devices were compared first.
    if (error == ENOENT && !platform::sameVolume(request.source, QFileInfo(request.target).path())) return std::nullopt;
    // Arises when the name is taken and replacing is not allowed. setFailNow() marks this error,
    // unlike the ones raised through fail().
    if (error == EEXIST) {
      CWException e(QStringLiteral("Error 20: Could not write file because target file exist and overwrite is false"),
                    copyTargetExists);
      e.setFailNow().setPath(request.target);
      throw e;
    }
    const QString reason = error == ENOENT ? diagnoseCopyError(request.source, request.target) : sourceErrorText(error);
    writelog("Could not move file : %s to: %s ,%s error : %s", request.source, request.target, request.source, reason);
    fail(copyFailed, reason, request.source);
  }
  // The rename kept the file's time, to the nanosecond: it is set only when
  // its second is not the file's (an action rewrote the file, or the file's
  // status changed after its contents).
  const bool timeKept = S_ISREG(arrived.st_mode) && arrived.st_mtim.tv_sec == request.modified;
  qint64 found = 0;
  // Only traced when it fails, because the file already has its new name. Example: with modified
  // 500, a file time of 500.7 s is left alone, while 501.2 s is set back to 500.
  if (!timeKept && !setTargetFileTime(request.target, request.modified, &found)) {
    debugLog("copyfile : rename error %s %s %i", request.source, request.target, errno);
  }
  // A file in work keeps the streams that did not fit an attribute in its
  // companion, which follows it; a file without one takes away the companion
  // of the file it replaced. At a free name nothing is looked up: what lies
  // there without its file is no replaced file's.
  if (request.fromTempFolder && !request.noCompanion && platform::streams::hasCompanion(request.source)) {
    // A failure here is logged but does not undo the move, as the main file has already arrived.
    if (!platform::streams::moveCompanion(request.source, request.target)) {
      writelog("Could not move the resource fork of %s to %s Error %s", request.source, request.target,
               platform::systemErrorText(errno));
    }
  } else if (request.fromTempFolder && replaced) {
    // Also reached when noCompanion spared the lookup above. It needs the real answer from
    // renameFileInWork(), not just the permission to replace.
    platform::streams::removeCompanion(request.target);
  }
  debugLog("copymove rename completed %s to %s", request.source, request.target);
  CopyResult result;
  result.target = request.target;
  result.renamed = true;
  return result;
}

// The order matters: until commit() the file is not under the target name, so each check before it
// can throw without delivering wrong content. Source deletion comes last, once the copy is
// complete and on disk.
CopyResult blockCopy(const CopyRequest& request, const CopyControl& control) {
  // A copy may take long: its lines go out as they come.
  const TraceStraight straight;
  debugLog("starting copyfile to %s", request.target);
  const std::uint64_t startTick = platform::tickCount();
  const QString targetFolder = QFileInfo(request.target).path();

  // Filled by the opening call, so length and mode belong to the opened file and not to whatever
  // the path names later.
  struct stat sourceStat {};
  platform::UniqueFd in(platform::openRegularFile(request.source, sourceStat));
  if (!in.valid()) {
    const QString reason = sourceErrorText(errno);
    writelog("Could not open source file (%s) in copyfile, %s Error: %s", request.source, request.target, reason);
    // The number tells whose file was missing: 24 for a file in work, 35 for an original source.
    if (request.fromTempFolder) {
      fail(copyTempNotOpened,
           platform::formatText("Error 24: Could not open temporary file in processAction, %s Error: %s",
                                request.source, reason), request.source);
    }
    fail(copySourceNotOpened,
         platform::formatText("Error 35: Could not open source file in processAction, %s Error: %s", request.source,
                              reason), request.source);
  }
  const auto startLength = static_cast<std::uint64_t>(sourceStat.st_size);
  // Keeps only the permission bits: 0100644 becomes 0644, and set-user-ID or sticky bits are not
  // carried over.
  const mode_t mode = sourceStat.st_mode & 0777;

  const std::optional<std::uint64_t> free = io::freeSpace(targetFolder);
  // A folder whose free space is unknown is not refused. An exact fit is: 4096 bytes with 4096
  // free fails, while an empty file passes even with none free.
  if (free && startLength > 0 && startLength >= *free) {
    writelog("Could not write file %s because the disc is full", request.target);
    fail(copyDiscFull, platform::formatText("Error 27: Could not write file %s because the disc is full", request.target),
         request.target);
  }

  io::AsideFile temp(request.target, mode, request.writeThrough);
  if (!temp.valid()) {
    const QString reason = platform::systemErrorText(errno);
    writelog("Could not open destination file (source : %s)in copyfile, %s Error: %s", request.source, request.target,
             reason);
    fail(copyTargetNotOpened,
         platform::formatText("Error 25: Could not open destination file %s Error: %s", request.target, reason),
         request.target);
  }
  ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  Md5Crc hash;
  // The hash is fed from the same read that supplies the copy, so md5 and crc describe the bytes
  // written and the source is not read a second time.
  const StreamCopyOutcome copied = streamCopy(in.get(), temp.fd(), &hash, startLength, control);
  const PumpOutcome& outcome = copied.pump;
  const auto interrupted = [&](const QString& reason) {
    fail(copyInterrupted, platform::formatText("Error 26: File transfer interrupted %s", reason), request.target);
  };
  // Tested first, because without a complete hash the md5 below could not be relied on, even if
  // the read and write reported no error.
  if (!copied.hashFailure.isEmpty()) {
    writelog("error while copying %s to %s Error %s (no: %i) ", request.source, request.target, copied.hashFailure, 0);
    interrupted(copied.hashFailure);
  }
  if (outcome.error != 0) {
    const QString reason = platform::systemErrorText(outcome.error);
    writelog("error while copying %s to %s Error %s (no: %i) ", request.source, request.target, reason, outcome.error);
    interrupted(reason);
  }
  // Asked again from the open descriptor, so a source that another program is still writing or has
  // cut short shows up.
  const std::uint64_t endLength = fileLength(in.get());
  // With a start length of 1000: 1000 bytes read and an end length of 1200 fails as grown; 600
  // read and an end length of 600 fails as cut, which only the last test catches; 1200 read and an
  // end length of 1200 passes, since the whole grown file was copied.
  if (outcome.stopped || outcome.bytes != endLength || outcome.bytes < startLength) {
    debugLog("copyfile : disconnect or abort (%s) t %llu len %llu", request.source, outcome.bytes, endLength);
    if (outcome.stopped) interrupted(QStringLiteral("processing stopped"));
    writelog("error while copying %s to %s Error %s (no: %i) ", request.source, request.target,
             QStringLiteral("the source changed its length during the copy"), 0);
    interrupted(platform::formatText("%s changed its length during the copy (%llu bytes read of %llu)", request.source,
                                     outcome.bytes, startLength));
  }

  CopyResult result;
  result.target = request.target;
  result.bytes = outcome.bytes;
  result.md5 = md5ToHex(hash.final());
  result.crc32 = hash.crc();
  // An empty knownHash means there is nothing to compare. Case is ignored because hex digits may
  // come in either form. A mismatch throws before the commit, so an existing target file is not
  // replaced by wrong content.
  if (!request.knownHash.isEmpty() && request.knownHash.compare(result.md5, Qt::CaseInsensitive) != 0) {
    writelog("error while copying %s to %s Error %s (no: %i) ", request.source, request.target,
             QStringLiteral("the content does not match its md5"), 0);
    interrupted(platform::formatText("%s does not match its md5 %s (read %s)", request.source, request.knownHash,
                                     result.md5));
  }

  // Works on the two descriptors, so the attributes are already in place when the file gets its
  // name. The refused ones wait until after the commit, because the companion is found through the
  // target's path.
  const Attributes refused = copyUserAttributes(in.get(), temp.fd(), request.source, request.target);
  if (request.writeHashStream) writeHashStream(temp.fd(), request.target, {result.md5, result.crc32, request.modified});
  // Comes after the content is written, since a later write would move the time again. A failure
  // is logged and the copy goes on.
  if (!setTimes(temp.fd(), request.modified)) writelog("Could not set filetime for %s", request.target);
  // The source of a move goes next: its copy must be on disk first.
  if ((request.move && ::fsync(temp.fd()) != 0) || !temp.close()) {
    // The tests stop at the first failure, so errno belongs to the sync or the close that failed.
    // It is kept before logging can change it.
    const int error = errno;
    writelog("error while copying %s to %s Error %s (no: %i) ", request.source, request.target, platform::systemErrorText(error), error);
    interrupted(platform::systemErrorText(error));
  }
  // The companion goes first: a file whose fork could not follow is not delivered.
  if (request.fromTempFolder && !platform::streams::copyCompanion(request.source, request.target)) {
    const int error = errno;
    writelog("error while copying %s to %s Error %s (no: %i) ", platform::streams::companionPath(request.source),
             request.target, platform::systemErrorText(error), error);
    interrupted(platform::systemErrorText(error));
  }
  if (!temp.commit(request.replaceExisting)) {
    const int error = errno;
    // The name is tested as part of the commit, so a file that appeared during the copy is also
    // noticed. It gets error 20 as in renameInPlace(); other failures get 25.
    if (error == EEXIST) {
      CWException e(QStringLiteral("Error 20: Could not write file because target file exist and overwrite is false"),
                    copyTargetExists);
      e.setFailNow().setPath(request.target);
      throw e;
    }
    writelog("Could not open destination file (source : %s)in copyfile, %s Error: %s", request.source, request.target,
             platform::systemErrorText(error));
    fail(copyTargetNotOpened, platform::formatText("Error 25: Could not open destination file %s Error: %s",
                                                   request.target, platform::systemErrorText(error)), request.target);
  }

  if (request.fromTempFolder && !platform::streams::hasCompanion(request.source)) {
    // Waits for the commit: before it, the old file still held the name and its companion belonged
    // to it.
    platform::streams::removeCompanion(request.target);  // a replaced file's
  }
  storeRefusedStreams(refused, request.target);

  if (request.move) {
    int error = 0;
    // The name goes while the source is still open: its blocks are freed at
    // the last close, which waits for the disk's discard on some file
    // systems; a BackgroundClose of this thread does that off its way.
    if (!deleteWithRetries(request.source, &error)) {
      writelog("Could not delete temporary file %s Error %s ", request.source, platform::systemErrorText(error));
      // Undo, so the file is not in work twice; the source is still whole.
      ::unlink(encoded(request.target).constData());
      if (request.fromTempFolder) platform::streams::removeCompanion(request.target);
      fail(copySourceNotDeleted,
           platform::formatText("Could not delete file from folder (%s)", QFileInfo(request.source).path()),
           request.source);
    }
    platform::closeInBackground(std::move(in));
    if (request.fromTempFolder) platform::streams::removeCompanion(request.source);
  }
  // At least one millisecond, so a copy within a single tick does not divide by zero: 1 MiB in 0
  // ms is reported as 1024000 kb/s.
  const double seconds = std::max<double>(static_cast<double>(platform::tickCount() - startTick) / 1000.0, 0.001);
  debugLog("copymove copy completed %s to %s speed %.0f kb/s", request.source, request.target,
           static_cast<double>(result.bytes) / 1024.0 / seconds);
  return result;
}

}  // namespace

CopyResult copyFile(const CopyRequest& request, const CopyControl& control) {
  if (request.move) {
    // An empty result means only that the file systems differ. Other rename failures have thrown
    // by then and do not lead to a block copy.
    if (std::optional<CopyResult> moved = renameInPlace(request)) return *moved;
  }
  return blockCopy(request, control);
}

// prepareTarget() decides the final path and whether a file there may be replaced; from there on
// prepared.path is used, not target.
void copyFile2(const QString& source, const QString& target, const TargetRule& rule, bool move, bool writeThrough,
               const CopyControl& control) {
  const PreparedTarget prepared = prepareTarget(rule, target, std::nullopt);
  if (move) {
    // As in copyFile: the rename says whether the file systems differ.
    if (renameRegularFile(source, prepared.path, prepared.replaceExisting)) return;
    const int error = errno;
    // Same test as in renameInPlace(): ENOENT can also mean a missing target folder on another
    // file system, and then the copy below reports it.
    const bool otherVolume =
        error == EXDEV || (error == ENOENT && !platform::sameVolume(source, QFileInfo(prepared.path).path()));
    if (!otherVolume) {
      const QString reason = sourceErrorText(error);
      writelog("Could not move file : %s to: %s ,%s error : %s", source, prepared.path, source, reason);
      fail(copyFailed, reason, source);
    }
  }
  debugLog("starting copyfile to %s", prepared.path);
  struct stat sourceStat {};
  platform::UniqueFd in(platform::openRegularFile(source, sourceStat));
  if (!in.valid()) {
    const QString reason = sourceErrorText(errno);
    writelog("Could not open source file %s in copyfile2, %s Error: %s", source, prepared.path, reason);
    CWException e(platform::formatText("Could not open file %s, %s", source, reason));
    e.setFailNow().setPath(source);
    throw e;
  }
  const auto length = static_cast<std::uint64_t>(sourceStat.st_size);
  const mode_t mode = sourceStat.st_mode & 0777;
  const std::optional<std::uint64_t> free = io::freeSpace(QFileInfo(prepared.path).path());
  // An unknown free space is let through, and so is an exact fit, unlike in blockCopy(): 4096
  // bytes with 4096 free goes ahead.
  if (free && length > *free) {
    fail(copyDiscFull,
         platform::formatText("Not enough diskspace for file %s (size %llu, free %llu)", source, length, *free),
         prepared.path);
  }
  io::AsideFile temp(prepared.path, mode, writeThrough);
  if (!temp.valid()) {
    const QString reason = platform::systemErrorText(errno);
    writelog("Could not open destination file %s in copyfile2, Error: %s", prepared.path, reason);
    fail(copyTargetNotOpened,
         platform::formatText("Error 25: Could not open destination file %s Error: %s", prepared.path, reason),
         prepared.path);
  }
  CopyControl plain = control;
  // Replaces the block size only if the caller left the default; another value is kept. It works
  // on a copy, as control is const.
  if (plain.blockSize == defaultBlockSize) plain.blockSize = plainCopyBlockSize;
  const PumpOutcome outcome = streamCopy(in.get(), temp.fd(), nullptr, length, plain).pump;
  if (outcome.error != 0) {
    // ENOENT while reading says little by itself, so the paths are looked at to name what is
    // missing.
    const QString reason = outcome.readFailed && outcome.error == ENOENT ? diagnoseCopyError(source, prepared.path)
                                                                          : platform::systemErrorText(outcome.error);
    writelog("error while copying2 %s to %s Error %s (no: %i) ", source, prepared.path, reason, outcome.error);
    fail(copyInterrupted, platform::formatText("Error 26: File transfer interrupted %s", reason), prepared.path);
  }
  // The same length rules as in blockCopy(), but a stop and a changed length share one message.
  if (outcome.stopped || outcome.bytes != fileLength(in.get()) || outcome.bytes < length) {
    debugLog("copyfile2 : disconnect or abort %s to %s ", source, prepared.path);
    fail(copyInterrupted, QStringLiteral("Disconnect or abort"), prepared.path);
  }
  // Runs strictly left to right and stops at the first failure: a move is synced, then closed, and
  // only a file that closed without error is committed.
  if ((move && ::fsync(temp.fd()) != 0) || !temp.close() || !temp.commit(prepared.replaceExisting)) {
    const int error = errno;
    writelog("error while copying2 %s to %s Error %s (no: %i) ", source, prepared.path, platform::systemErrorText(error), error);
    fail(copyInterrupted, platform::formatText("Error 26: File transfer interrupted %s", platform::systemErrorText(error)),
         prepared.path);
  }
  if (move) {
    in.close();
    int error = 0;
    // The copy is kept and the call returns normally if the source stays; blockCopy() instead
    // removes its copy and throws.
    if (!deleteWithRetries(source, &error)) writelog("Could not delete file2 %s Error %s ", source, platform::systemErrorText(error));
  }
}

bool setTargetFileTime(const QString& path, qint64 time, qint64* found) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time), 0}};
  if (::utimensat(AT_FDCWD, encoded(path).constData(), times, 0) == 0) return true;
  // Filled only on failure, with the time the file has now in whole seconds. It is left as it was
  // on success or if the file cannot be queried, so the caller should initialise it.
  if (found) {
    struct stat st {};
    if (::stat(encoded(path).constData(), &st) == 0) *found = st.st_mtim.tv_sec;
  }
  debugLog("Could not set filetime (err 2) for %s", path);
  return false;
}

QString diagnoseCopyError(const QString& source, const QString& target) {
  const QString folder = QFileInfo(target).path();
  // The folder is checked first, so it is the one named when both it and the source are missing.
  // With both present the cause stays unknown.
  if (!QFileInfo(folder).isDir()) return platform::formatText("Target folder %s not found", folder);
  if (QFileInfo::exists(source)) return platform::formatText("Unknown path error with filename %s", target);
  return platform::formatText("Source file %s not found", source);
}

namespace {

int regularFileError(const QString& path, struct stat* found = nullptr) {
  struct stat status {};
  // lstat looks at the link itself and does not follow it, so a symbolic link gives ELOOP even
  // when it points to a regular file. The result is 0 or an error number; errno is not set for the
  // two kind errors, which is why callers assign it.
  if (::lstat(encoded(path).constData(), &status) != 0) return errno;
  if (found) *found = status;
  if (S_ISREG(status.st_mode)) return 0;
  return S_ISLNK(status.st_mode) ? ELOOP : platform::notRegularFileError;
}

}  // namespace

bool renameRegularFile(const QString& from, const QString& to, bool replace, HeldTraceAtRename heldTrace) {
  // rename() would move a link or a folder just as readily, so the kind is tested first.
  // renameOpenedRegularFile() tests again what arrived.
  if (const int error = regularFileError(from)) {
    errno = error;
    return false;
  }
  return renameOpenedRegularFile(from, to, replace, nullptr, heldTrace);
}

bool renameFileInWork(const QString& from, const QString& to, bool replace, bool* replaced, struct stat* arrived) {
  if (replaced) *replaced = false;
  // Tried without replacing even when replacing is allowed: only this tells the caller whether a
  // file was really there, and a free name costs a single rename.
  if (renameOpenedRegularFile(from, to, false, arrived)) return true;
  if (errno != EEXIST || !replace) return false;
  // Checked only before an existing file is overwritten, because a wrong source would destroy it
  // and the test after the rename could not bring it back.
  if (const int error = regularFileError(from)) {
    errno = error;
    return false;
  }
  if (!renameOpenedRegularFile(from, to, true, arrived)) return false;
  if (replaced) *replaced = true;
  return true;
}

// Does not test the source beforehand; that is up to the caller. It reports through errno, and
// arrived receives the status found at the target after the rename.
bool renameOpenedRegularFile(const QString& from, const QString& to, bool replace, struct stat* arrived,
                             HeldTraceAtRename heldTrace) {
  // The lines that led to the rename are in the trace before it.
  if (heldTrace == HeldTraceAtRename::writeFirst) writeHeldTrace();
  const bool ok = replace ? ::rename(encoded(from).constData(), encoded(to).constData()) == 0 : io::renameNoReplace(from, to);
  if (!ok) return false;
  // A rename takes whatever the name holds at that moment: something swapped
  // in since the check is taken out of the target again.
  if (const int error = regularFileError(to, arrived); error != 0 && error != ENOENT) {
    ::unlink(encoded(to).constData());
    // Set again after the unlink, which may have changed errno. ENOENT is no error here: the file
    // arrived and something else has already taken it away.
    errno = error;
    return false;
  }
  return true;
}

bool deleteWithRetries(const QString& path, int* error) {
  const QByteArray name = encoded(path);
  // Up to 21 attempts with 20 pauses of 100 ms, so a file that cannot be deleted holds the caller
  // for about 2 seconds; there is no pause after the last attempt.
  for (int attempt = 0; attempt < 21; ++attempt) {
    // A file that is already gone counts as deleted. error may still hold the code of an earlier
    // attempt, so it means something only when the result is false.
    if (::unlink(name.constData()) == 0 || errno == ENOENT) return true;
    if (error) *error = errno;
    if (attempt < 20) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace copyengine
