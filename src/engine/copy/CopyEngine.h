// The copy engine at the level of paths: moves by rename on one file system,
// otherwise a streamed block copy that computes the md5 and CRC-32 of every
// byte on the way, carries the extended attributes user.* (our alternate data
// streams) over, writes user.VandrelHash and sets the modification time.
//
// A copy is written under a hidden temporary name in the target folder and
// renamed into place only when it is complete, so no half-written file ever
// shows under the final name, and any failure removes the temporary file.
// The source of a cross-volume move is deleted only after the copy is
// complete, verified (every byte read, length unchanged, md5 as known) and
// flushed to disk.
//
// Failures are CWExceptions with the numbered texts (code = error number:
// 24, 25, 26, 27, 35; 3 for a source that cannot be deleted; 20 when a target
// appeared that must not be replaced); each is also written to the user log.
// Runs on the caller's thread; nothing here takes a lock.
#pragma once

#include "engine/copy/TargetPreparation.h"

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace copyengine {

// Chosen by measurement (bench/CopyEngineBench.cpp, docs/copy-engine.md).
inline constexpr std::size_t defaultBlockSize = 1 << 20;
// The blocks of the plain-path copy (copyFile2).
inline constexpr std::size_t plainCopyBlockSize = 128'000;

struct CopyControl {
  // Asked before every block; false stops the copy (processing stopped, file
  // discarded). Unset: always go on.
  std::function<bool()> keepGoing;
  // Bytes copied so far (the file's bytesDone), after every block.
  std::function<void(std::uint64_t bytesDone)> progress;
  std::size_t blockSize = defaultBlockSize;
};

struct CopyRequest {
  QString source;
  QString target;
  // The final rename may replace a file at the target (see prepareTarget).
  bool replaceExisting = true;
  bool move = false;
  // The source is the file's copy in the temporary folder (decides Error 24
  // against 35 and what a failed source delete undoes). Such a file's
  // AppleDouble companion holds the streams too long for an attribute: it
  // travels with the file (platform/streams/StreamStore.h), and a companion
  // of a file it replaces goes.
  bool fromTempFolder = true;
  // Seconds since 1970 given to the target.
  qint64 modified = 0;
  // The md5 the content is known to have (32 hex digits); empty when unknown.
  QString knownHash;
  // The target folder asks for write-through (every write reaches the disk).
  bool writeThrough = false;
  // False under -noads: no user.VandrelHash (other attributes still go).
  bool writeHashStream = true;
  // The caller knows that the file in work has no companion: a rename does
  // not look for one (a file it replaced still loses its own).
  bool noCompanion = false;
};

struct CopyResult {
  QString target;
  bool renamed = false;  // moved by rename: no hashing, attributes stay as they were
  QString md5;           // computed by the block copy
  std::uint32_t crc32 = 0;
  std::uint64_t bytes = 0;
};

CopyResult copyFile(const CopyRequest& request, const CopyControl& control = {});

// Plain paths for conversions and imports: no hash, no attributes, no times.
// prepareTarget runs first with the action's rule.
void copyFile2(const QString& source, const QString& target, const TargetRule& rule, bool move, bool writeThrough,
               const CopyControl& control = {});

// Sets the modification time (seconds since 1970). When the file cannot be
// opened, `found` receives the time of whatever is found at the path.
bool setTargetFileTime(const QString& path, qint64 time, qint64* found = nullptr);

// Why a copy or rename found no file: the target folder, or the source.
QString diagnoseCopyError(const QString& source, const QString& target);

// Whether a rename first writes this thread's held trace lines (the lines
// that led to it, app/TraceBatch.h). The intake's renames into the temporary
// folder keep them: the intake journal names each such rename before it, and
// the lines go out with the round's next write instead of one write a file.
enum class HeldTraceAtRename { writeFirst, keep };

// Renames a regular file (replacing an existing one at `to` only with
// `replace`). Anything else at `from` (a symlink, FIFO or device, even one
// swapped in between the check and the rename) is refused and never left at
// `to`: false with errno ELOOP or platform::notRegularFileError, or the
// rename's own errno (EEXIST without `replace`).
bool renameRegularFile(const QString& from, const QString& to, bool replace,
                       HeldTraceAtRename heldTrace = HeldTraceAtRename::writeFirst);
// The same for a source the caller holds open (O_NOFOLLOW) and found regular
// through its descriptor (or under a read lease, which the kernel grants on
// regular files only): the name is not looked up again before the rename,
// and a swap after the caller's check is caught at `to` as above. `arrived`,
// when given, receives the status of the regular file now at `to`.
bool renameOpenedRegularFile(const QString& from, const QString& to, bool replace, struct stat* arrived = nullptr,
                             HeldTraceAtRename heldTrace = HeldTraceAtRename::writeFirst);
// The same for a file in work leaving the temporary folder: a free name at
// `to` takes the rename without a look-up before it (the check after it
// catches a swap); a file the rename would replace waits for the check of
// `from`, so a link swapped in never replaces it. `replaced` says whether
// the rename replaced a file at `to`; `arrived`, when given, receives the
// status of the file now at `to` (left as it was when none is found there).
bool renameFileInWork(const QString& from, const QString& to, bool replace, bool* replaced = nullptr,
                      struct stat* arrived = nullptr);

// Deletes a file with 21 attempts 100 ms apart; the last errno on failure.
bool deleteWithRetries(const QString& path, int* error = nullptr);

}  // namespace copyengine
