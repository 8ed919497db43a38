/*
 * Drives the copy engine against real files and checks what is left on disk. Most tests build a
 * Folders with a source and a target folder, fill in a request, pass it to copyFile or
 * deliverFile, in places after prepareTarget has chosen the name, and then compare content, time,
 * extended attributes and the list of entries, which also shows temporary files left behind.
 * Failures are read as numbers through errorNumberOf, where -1 means that nothing was thrown.
 * Cases that need a second file system, a sparse file or a user without root rights are skipped
 * where the machine does not offer them.
 */
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/cipher/Md5Crc.h"
#include "app/TraceBatch.h"
#include "engine/copy/CopyEngine.h"
#include "engine/copy/Delivery.h"
#include "engine/copy/HashStream.h"
#include "engine/copy/StreamCopy.h"
#include "engine/copy/TargetNames.h"

#include "io/AsideFile.h"
#include "platform/BackgroundClose.h"
#include "platform/Paths.h"
#include "platform/UniqueFd.h"
#include "platform/RegularFile.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <iostream>
#include <stdexcept>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace copyengine;

namespace {

using testsupport::randomBytes;

constexpr qint64 sourceTime = 1'234'567'890;  // 2009-02-13 23:31:30 UTC

QString md5Of(const QByteArray& bytes) { return md5OfBytes(bytes); }
// Computed in one call over the whole content, as a yardstick for a value that the engine builds
// up while it copies. zlib takes the length as uInt, which is ample for the few megabytes used
// here.
quint32 crcOf(const QByteArray& bytes) {
  return static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// Gives whole seconds and drops the nanoseconds. A file that cannot be examined yields -1.
qint64 mtimeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// Sets the access time as well, both with zero nanoseconds. A failing assertion leaves just this
// helper: it marks the test as failed, but the caller goes on.
void setMtime(const QString& path, qint64 time) {
  const struct timespec times[2] = {{time, 0}, {time, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// An absent attribute and an empty one look the same here. A value longer than the 4096 bytes of
// the buffer makes getxattr fail and comes back empty too.
QByteArray xattrOf(const QString& path, const char* name) {
  char buffer[4096];
  const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
  return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

// Every entry below the folder (hidden ones too), relative and sorted.
QStringList entriesOf(const QString& folder) {
  QStringList names;
  const QDir root(folder);
  // Held in a std::function because the lambda calls itself. Folders are entered but not listed
  // themselves, so an empty subfolder adds nothing to the result.
  std::function<void(const QString&)> walk = [&](const QString& sub) {
    const QDir dir(root.filePath(sub));
    // QDir::System is needed for FIFOs and broken symbolic links, which Qt otherwise leaves out of
    // a listing. Without it such an entry in the target folder would go unnoticed.
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
      const QString rel = sub.isEmpty() ? info.fileName() : sub + QLatin1Char('/') + info.fileName();
      if (info.isDir()) {
        walk(rel);
      } else {
        names << rel;
      }
    }
  };
  walk(QString());
  names.sort();
  return names;
}

// A second file system for cross-volume moves, when the machine has one.
std::optional<QString> otherVolumeFolder(const QString& beside) {
  for (const char* candidate : {"/dev/shm", "/run/shm"}) {
    const QString base = QString::fromLatin1(candidate);
    if (!QFileInfo(base).isDir() || !QFileInfo(base).isWritable()) continue;
    // The device numbers decide, not the path: a candidate that lies on the same file system as
    // the test folder is of no use, because a move there would be a plain rename.
    struct stat a {}, b {};
    if (::stat(QFile::encodeName(base).constData(), &a) != 0 || ::stat(QFile::encodeName(beside).constData(), &b) != 0) continue;
    if (a.st_dev != b.st_dev) return base;
  }
  return std::nullopt;
}

struct Folders {
  // Declared first because the two paths below are built from it while the members are
  // initialised.
  testsupport::ProgramFolder home;
  QString source = home.file(QStringLiteral("hot"));
  QString target = home.file(QStringLiteral("target"));
  Folders() {
    QDir().mkpath(source);
    QDir().mkpath(target);
  }
  QString put(const QString& name, const QByteArray& content, qint64 time = sourceTime) {
    const QString path = platform::joinPath(source, name);
    testsupport::writeFile(path, content);
    // The time is set after the content, since writing would set it to the present again.
    setMtime(path, time);
    return path;
  }
};

// Returns -1 when nothing was thrown, while 0 is the code of a real exception, as for refused
// names. In the first case message and keep stay untouched, so a caller's starting value remains.
int errorNumberOf(const std::function<void()>& action, QString* message = nullptr, bool* keep = nullptr) {
  try {
    action();
  } catch (const CWException& e) {
    if (message) *message = e.message();
    if (keep) *keep = e.failNow();
    return e.code();
  }
  return -1;
}

// What `action` throws while no file may grow beyond `limit` bytes (a
// limit that binds root too); nothing when it throws nothing.
std::optional<CWException> failureUnderFileSizeLimit(rlim_t limit, const std::function<void()>& action) {
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write fails with EFBIG instead, and the copy can report it.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Lowers the soft limit alone. A process without root rights could not raise a lowered hard
  // limit again, and later tests would run under it.
  small.rlim_cur = limit;
  std::optional<CWException> caught;
  // If the limit cannot be set, the action does not run and the result stays empty, which the
  // callers' ASSERT_TRUE turns into a failure rather than a silent pass.
  if (::setrlimit(RLIMIT_FSIZE, &small) == 0) {
    try {
      action();
    } catch (const CWException& e) {
      // Copied out of the handler, because the exception object itself ends with it.
      caught = e;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  return caught;
}

}  // namespace

TEST(CopyEngine, CopyEqualsSourceAndCarriesHashStreamTimeAndAttributes) {
  Folders f;
  const QByteArray content = randomBytes(3'000'123);
  const QString source = f.put(QStringLiteral("page 7.pdf"), content);
  ASSERT_EQ(::setxattr(QFile::encodeName(source).constData(), "user.note", "hello", 5, 0), 0);

  CopyRequest request;
  request.source = source;
  request.target = platform::joinPath(f.target, QStringLiteral("page 7.pdf"));
  request.move = false;
  request.modified = sourceTime;
  std::uint64_t lastProgress = 0;
  CopyControl control;
  // 3,000,123 bytes in blocks of 64,000 make 46 full blocks and a last one of 56,123, so the short
  // block at the end is covered too.
  control.blockSize = 64'000;
  // The callback receives the running total and not the size of the last block, so its final value
  // must equal the size of the file.
  control.progress = [&](std::uint64_t done) { lastProgress = done; };
  const CopyResult result = copyFile(request, control);

  EXPECT_FALSE(result.renamed);
  EXPECT_EQ(result.md5, md5Of(content));
  EXPECT_EQ(result.crc32, crcOf(content));
  EXPECT_EQ(lastProgress, static_cast<std::uint64_t>(content.size()));
  EXPECT_EQ(testsupport::readFile(request.target), content);
  EXPECT_EQ(testsupport::readFile(source), content) << "a copy keeps its source";
  EXPECT_EQ(mtimeOf(request.target), sourceTime);
  EXPECT_EQ(xattrOf(request.target, "user.note"), QByteArray("hello"));
  EXPECT_EQ(entriesOf(f.target), QStringList{QStringLiteral("page 7.pdf")}) << "no temporary file left";

  // The 44 bytes: md5 text, CRC-32 and time, little-endian.
  QByteArray golden = md5Of(content).toLatin1();
  const quint32 crc = crcOf(content);
  for (int i = 0; i < 4; ++i) golden.append(static_cast<char>(crc >> (8 * i)));
  // Lowest byte first: 1,234,567,890 is 0x499602D2, so these 8 bytes run D2 02 96 49 and then four
  // zeros.
  for (int i = 0; i < 8; ++i) golden.append(static_cast<char>(static_cast<quint64>(sourceTime) >> (8 * i)));
  ASSERT_EQ(golden.size(), hashStreamSize);
  EXPECT_EQ(xattrOf(request.target, "user.VandrelHash"), golden);
  const std::optional<HashStream> stream = readHashStream(request.target);
  ASSERT_TRUE(stream);
  EXPECT_EQ(*stream, (HashStream{md5Of(content), crc, sourceTime}));

  // Reads the attribute with a separate program, which confirms its name and raw bytes outside
  // this process. The tool must be installed: its absence fails the test instead of skipping it.
  const testsupport::ProgramRun getfattr = testsupport::runProgram(
      QStringLiteral("getfattr"), {QStringLiteral("--absolute-names"), QStringLiteral("-e"), QStringLiteral("hex"),
                                   QStringLiteral("-n"), QStringLiteral("user.VandrelHash"), request.target});
  ASSERT_EQ(getfattr.exitCode, 0) << getfattr.errors.toStdString();
  const QString out = QString::fromLatin1(getfattr.output);
  EXPECT_TRUE(out.contains(QStringLiteral("user.VandrelHash=0x") + QString::fromLatin1(golden.toHex()))) << out.toStdString();
}

TEST(CopyEngine, NoadsLeavesOutOnlyTheHashStream) {
  Folders f;
  const QString source = f.put(QStringLiteral("a.pdf"), "content");
  ASSERT_EQ(::setxattr(QFile::encodeName(source).constData(), "user.AFP_AfpInfo", "info", 4, 0), 0);
  DeliveryRequest request;
  request.source = source;
  request.targetFolder = f.target;
  request.name = QStringLiteral("a.pdf");
  request.move = false;
  request.modified = sourceTime;
  request.noads = true;
  deliverFile(request);
  const QString target = platform::joinPath(f.target, QStringLiteral("a.pdf"));
  EXPECT_TRUE(xattrOf(target, "user.VandrelHash").isEmpty());
  EXPECT_EQ(xattrOf(target, "user.AFP_AfpInfo"), QByteArray("info"));
}

TEST(CopyEngine, EmptyFileIsCopied) {
  Folders f;
  CopyRequest request;
  request.source = f.put(QStringLiteral("empty.txt"), QByteArray());
  request.target = platform::joinPath(f.target, QStringLiteral("empty.txt"));
  request.move = false;
  request.modified = sourceTime;
  const CopyResult result = copyFile(request);
  EXPECT_TRUE(QFileInfo::exists(request.target));
  // The md5 of no bytes at all, in the upper-case form that the engine reports. No content reaches
  // the hash, yet it must still be finished and returned.
  EXPECT_EQ(result.md5, QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(CopyEngine, MoveOnOneFileSystemIsARename) {
  Folders f;
  const QString source = f.put(QStringLiteral("x.pdf"), "bytes");
  ASSERT_EQ(::setxattr(QFile::encodeName(source).constData(), "user.note", "kept", 4, 0), 0);
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &before), 0);
  CopyRequest request;
  request.source = source;
  request.target = platform::joinPath(f.target, QStringLiteral("x.pdf"));
  request.move = true;
  // Differs from the file's own time on purpose, so that the check below shows the rename path
  // applying request.modified as well.
  request.modified = sourceTime - 100;
  const CopyResult result = copyFile(request);
  EXPECT_TRUE(result.renamed);
  EXPECT_FALSE(QFileInfo::exists(source));
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(request.target).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a copy";
  EXPECT_EQ(after.st_mtim.tv_sec, sourceTime - 100);
  EXPECT_EQ(xattrOf(request.target, "user.note"), QByteArray("kept"));
  EXPECT_TRUE(xattrOf(request.target, "user.VandrelHash").isEmpty()) << "a rename writes no hash stream";
}

// The rename keeps the file's time to the nanosecond; the time is set, to
// the whole second, only when the file's second is another (an action
// rewrote the file).
TEST(CopyEngine, AMoveInWorkSetsTheTimeOnlyWhenItsSecondIsNotTheFilesOwn) {
  struct Case {
    const char* title;
    qint64 modified;
    struct timespec expected;
  };
  const Case cases[] = {{"the file's own second", sourceTime, {sourceTime, 123'456'789}},
                        {"another second", sourceTime - 100, {sourceTime - 100, 0}}};
  for (const Case& c : cases) {
    Folders f;
    const QString source = f.put(QStringLiteral("t.pdf"), "bytes");
    // UTIME_OMIT leaves the access time as it is. The odd nanoseconds serve as a marker: they
    // survive only if nobody sets the modification time again.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {sourceTime, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
    CopyRequest request;
    request.source = source;
    request.target = platform::joinPath(f.target, QStringLiteral("t.pdf"));
    request.move = true;
    request.modified = c.modified;
    ASSERT_TRUE(copyFile(request).renamed) << c.title;
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(request.target).constData(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, c.expected.tv_sec) << c.title;
    EXPECT_EQ(after.st_mtim.tv_nsec, c.expected.tv_nsec) << c.title;
  }
}

TEST(CopyEngine, AMoveWritesTheTraceLinesHeldForItBeforeTheRenameUnlessTheyAreKept) {
  // The intake's renames into the temporary folder keep them for the round's next write.
  for (const HeldTraceAtRename held : {HeldTraceAtRename::writeFirst, HeldTraceAtRename::keep}) {
    Folders f;
    const QString source = f.put(QStringLiteral("held.pdf"), "bytes");
    const QString target = platform::joinPath(f.target, QStringLiteral("held.pdf"));
    const QString traceFile = f.home.file(QStringLiteral("debugLog.txt"));
    {
      const TraceBatch batch;
      debugLog("about to move held.pdf");
      ASSERT_TRUE(renameRegularFile(source, target, false, held));
      // The batch is still open: only the rename can have written the line.
      const QStringList trace = testsupport::readLines(traceFile);
      if (held == HeldTraceAtRename::keep) {
        EXPECT_TRUE(trace.isEmpty()) << trace.join(u'\n').toStdString();
        // Leaves the inner block and so ends the batch. When the held line is written at that
        // point is the subject of the next test.
        continue;
      }
      ASSERT_EQ(trace.size(), 1);
      EXPECT_TRUE(trace[0].endsWith(QStringLiteral(" : about to move held.pdf"))) << trace[0].toStdString();
    }
  }
}

TEST(CopyEngine, KeptTraceLinesGoOutWhenTheBatchEnds) {
  Folders f;
  const QString source = f.put(QStringLiteral("kept.pdf"), "bytes");
  {
    // The braces matter: the batch must have ended before the trace file is read below, since the
    // rename was told to leave the line in it.
    const TraceBatch batch;
    debugLog("about to take in kept.pdf");
    ASSERT_TRUE(renameRegularFile(source, platform::joinPath(f.target, QStringLiteral("kept.pdf")), false,
                                  HeldTraceAtRename::keep));
  }
  const QStringList trace = testsupport::readLines(f.home.file(QStringLiteral("debugLog.txt")));
  ASSERT_EQ(trace.size(), 1);
  EXPECT_TRUE(trace[0].endsWith(QStringLiteral(" : about to take in kept.pdf"))) << trace[0].toStdString();
}

TEST(CopyEngine, MoveAcrossFileSystemsIsAVerifiedCopyThenDelete) {
  Folders f;
  const std::optional<QString> other = otherVolumeFolder(f.home.path());
  if (!other) GTEST_SKIP() << "no second file system (tmpfs at /dev/shm) on this machine";
  QTemporaryDir target(*other + QStringLiteral("/vandrel-copy-XXXXXX"));
  ASSERT_TRUE(target.isValid());
  const QByteArray content = randomBytes(1'500'000, 3);
  const QString source = f.put(QStringLiteral("y.pdf"), content);

  CopyRequest request;
  request.source = source;
  request.target = target.filePath(QStringLiteral("y.pdf"));
  request.move = true;
  request.modified = sourceTime;
  // Lower case on purpose: md5Of and the engine's results are in upper case, so the comparison
  // with the known md5 must not depend on the case.
  request.knownHash = md5Of(content).toLower();
  // As on the action worker: the source's last close happens off this thread.
  std::optional<platform::BackgroundClose> closes(std::in_place);
  const CopyResult result = copyFile(request);
  EXPECT_FALSE(result.renamed);
  EXPECT_FALSE(QFileInfo::exists(source)) << "the source goes once the copy is complete";
  closes.reset();
  EXPECT_EQ(testsupport::readFile(request.target), content);
  EXPECT_EQ(readHashStream(request.target)->md5, md5Of(content));

  // A move stopped midway keeps its source and leaves nothing at the target.
  request.source = f.put(QStringLiteral("w.pdf"), content);
  request.target = target.filePath(QStringLiteral("w.pdf"));
  request.knownHash.clear();
  CopyControl stopAfterOneBlock;
  stopAfterOneBlock.blockSize = 64'000;
  int blocks = 0;
  // True on the first call and false on the second, so the move is called off near its start, with
  // most of the 1,500,000 bytes still to come.
  stopAfterOneBlock.keepGoing = [&] { return ++blocks < 2; };
  EXPECT_EQ(errorNumberOf([&] { copyFile(request, stopAfterOneBlock); }), 26);
  EXPECT_EQ(testsupport::readFile(request.source), content);

  // A source whose content is not what the file's md5 says stays where it is.
  const QString second = f.put(QStringLiteral("z.pdf"), content);
  request.source = second;
  request.target = target.filePath(QStringLiteral("z.pdf"));
  // A mismatch gives the same number 26 as an interrupted transfer. The source may be deleted only
  // after the md5 has been compared, so here it has to stay.
  request.knownHash = md5Of("something else");
  EXPECT_EQ(errorNumberOf([&] { copyFile(request); }), 26);
  EXPECT_TRUE(QFileInfo::exists(second));
  // y.pdf comes from the first move. Neither w.pdf nor z.pdf nor a temporary name may remain from
  // the two that failed.
  EXPECT_EQ(entriesOf(target.path()), QStringList{QStringLiteral("y.pdf")});
}

// A move finds out by its rename whether the target folder is on the same
// file system, so a folder replaced under it (here by a link to another file
// system) or removed is never judged by what it was before.
TEST(CopyEngine, MoveFollowsATargetFolderReplacedOrRemovedBetweenFiles) {
  Folders f;
  const std::optional<QString> other = otherVolumeFolder(f.home.path());
  if (!other) GTEST_SKIP() << "no second file system (tmpfs at /dev/shm) on this machine";
  QTemporaryDir elsewhere(*other + QStringLiteral("/vandrel-replaced-XXXXXX"));
  ASSERT_TRUE(elsewhere.isValid());
  // Writes a fresh source under the given name and only builds the request. The caller runs it,
  // which lets the last step point the request at another folder first.
  const auto move = [&](const QString& name) {
    CopyRequest request;
    request.source = f.put(name, "content of " + name.toUtf8());
    request.target = platform::joinPath(f.target, name);
    request.move = true;
    request.modified = sourceTime;
    return request;
  };

  const CopyRequest first = move(QStringLiteral("a.pdf"));
  EXPECT_TRUE(copyFile(first).renamed);

  ASSERT_TRUE(QDir(f.target).removeRecursively());
  // The path of the target folder stays the same but now leads to the other file system, where a
  // rename fails with EXDEV. A decision remembered from the first move would be wrong here.
  ASSERT_TRUE(QFile::link(elsewhere.path(), f.target));
  const CopyRequest second = move(QStringLiteral("b.pdf"));
  const CopyResult copied = copyFile(second);
  EXPECT_FALSE(copied.renamed) << "another file system: the verified copy";
  EXPECT_EQ(testsupport::readFile(elsewhere.filePath(QStringLiteral("b.pdf"))), QByteArray("content of b.pdf"));
  EXPECT_FALSE(QFileInfo::exists(second.source));

  // Gone on the same file system: the rename's error, and the file stays.
  ASSERT_TRUE(QFile::remove(f.target));
  const CopyRequest third = move(QStringLiteral("c.pdf"));
  QString message;
  // The number is not checked here. What counts is the text, which must name the missing folder
  // rather than a general rename error.
  errorNumberOf([&] { copyFile(third); }, &message);
  EXPECT_EQ(message, QStringLiteral("Target folder %1 not found").arg(f.target));
  EXPECT_TRUE(QFileInfo::exists(third.source));
  // Gone where its nearest folder is on the other file system: the copy's Error 25.
  CopyRequest fourth = move(QStringLiteral("d.pdf"));
  fourth.target = elsewhere.filePath(QStringLiteral("missing/d.pdf"));
  EXPECT_EQ(errorNumberOf([&] { copyFile(fourth); }), 25);
  EXPECT_TRUE(QFileInfo::exists(fourth.source));
}

struct OverwriteCase {
  const char* label;
  int overwrite;
  qint64 existingTime;  // time of the file already at the target
  int expectedError;    // -1: none
  // Expected content of each entry after the copy: "new" or "old".
  std::vector<std::pair<QString, QByteArray>> files;
};

TEST(CopyEngine, OverwriteOptionsLeaveExactlyTheExpectedFiles) {
  // A fixed moment makes the names predictable: the backup's stamp is 261213_194005, and %Y in the
  // version pattern becomes 2026.
  const QDateTime now(QDate(2026, 12, 13), QTime(19, 40, 5));
  const QString stamped = QStringLiteral(".VandrelBackup/x.261213_194005.pdf");
  // Setting 2 compares whole seconds: an existing file at sourceTime - 1 or at sourceTime is
  // replaced, one at sourceTime + 1 stays and gives 22. Settings 4 and 5 both find number 001
  // taken and use 002, 4 for the old file and 5 for the new one.
  const std::vector<OverwriteCase> cases = {
      {"0 fail", 0, sourceTime, 20, {{"x.pdf", "old"}}},
      {"1 overwrite", 1, sourceTime + 50, -1, {{"x.pdf", "new"}}},
      {"2 target older", 2, sourceTime - 1, -1, {{"x.pdf", "new"}}},
      {"2 same time", 2, sourceTime, -1, {{"x.pdf", "new"}}},
      {"2 target newer", 2, sourceTime + 1, 22, {{"x.pdf", "old"}}},
      {"3 backup", 3, sourceTime, -1, {{stamped, "old"}, {"x.pdf", "new"}}},
      {"4 version old", 4, sourceTime, -1, {{"x.pdf", "new"}, {"x_2026_001.pdf", "v1"}, {"x_2026_002.pdf", "old"}}},
      {"5 version new", 5, sourceTime, -1, {{"x.pdf", "old"}, {"x_2026_001.pdf", "v1"}, {"x_2026_002.pdf", "new"}}},
      {"6 nothing special", 6, sourceTime, -1, {{"x.pdf", "new"}}},
  };
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(c.label);
    Folders f;
    const QString existing = platform::joinPath(f.target, QStringLiteral("x.pdf"));
    testsupport::writeFile(existing, "old");
    setMtime(existing, c.existingTime);
    if (c.overwrite == 4 || c.overwrite == 5) testsupport::writeFile(platform::joinPath(f.target, QStringLiteral("x_2026_001.pdf")), "v1");

    // The pattern gives the text between the name and its extension: with the year 2026 and number
    // 2 it becomes _2026_002, hence x_2026_002.pdf.
    const TargetRule rule{overwriteModeFromSetting(c.overwrite), QStringLiteral("_%Y_$version")};
    bool keep = false;
    const int error = errorNumberOf(
        [&] {
          // Has to run before the copy: it may refuse, or move the existing file out of the way,
          // and it returns the path to write and whether a file there may be replaced. The copy
          // takes over both answers.
          const PreparedTarget prepared = prepareTarget(rule, existing, sourceTime, now);
          CopyRequest request;
          request.source = f.put(QStringLiteral("x.pdf"), "new");
          request.target = prepared.path;
          request.replaceExisting = prepared.replaceExisting;
          request.move = false;
          request.modified = sourceTime;
          copyFile(request);
        },
        nullptr, &keep);
    EXPECT_EQ(error, c.expectedError);
    if (error == 20 || error == 22) {
      // Both refusals of an existing file must carry the failNow() mark, which errorNumberOf hands
      // out through keep.
      EXPECT_TRUE(keep);
    }
    QStringList expectedNames;
    for (const auto& [name, content] : c.files) {
      expectedNames << name;
      EXPECT_EQ(testsupport::readFile(platform::joinPath(f.target, name)), content) << name.toStdString();
    }
    expectedNames.sort();
    // Comparing the whole list, and not just the expected names, also catches a leftover temporary
    // file or a backup that should not be there. Both sides are sorted for this.
    EXPECT_EQ(entriesOf(f.target), expectedNames);
  }
}

TEST(CopyEngine, BackupTwiceInOneSecondFailsAndVersionWithoutNumberHasOneName) {
  Folders f;
  const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
  const QString target = platform::joinPath(f.target, QStringLiteral("x.pdf"));
  testsupport::writeFile(target, "first");
  // The first backup takes x.pdf away from its name, so the file has to be written again before
  // the second attempt.
  prepareTarget({OverwriteMode::backUp, {}}, target, std::nullopt, now);
  testsupport::writeFile(target, "second");
  QString message;
  // The same moment gives the same stamped name, which the first backup already holds. The call
  // must fail and leave the second file in place instead of replacing that backup. The 0 is the
  // code of a thrown exception, not a success.
  EXPECT_EQ(errorNumberOf([&] { prepareTarget({OverwriteMode::backUp, {}}, target, std::nullopt, now); }, &message), 0);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Error : Could not move existing file ("))) << message.toStdString();
  EXPECT_EQ(testsupport::readFile(target), QByteArray("second"));

  testsupport::writeFile(platform::joinPath(f.target, QStringLiteral("x_2026.pdf")), "taken");
  // Without $version the pattern yields the one name x_2026.pdf, so there is no next number to
  // try. Moving the existing file there fails because the name is taken.
  EXPECT_EQ(errorNumberOf([&] { prepareTarget({OverwriteMode::versionExisting, QStringLiteral("_%Y")}, target, std::nullopt, now); }, &message), 0);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Error: rename "))) << message.toStdString();
  // With the same pattern, versionNew does not fail on the taken name but returns it as the path
  // to write.
  EXPECT_EQ(prepareTarget({OverwriteMode::versionNew, QStringLiteral("_%Y")}, target, std::nullopt, now).path,
            platform::joinPath(f.target, QStringLiteral("x_2026.pdf")));
}

TEST(CopyEngine, NamesOfBackupsVersionsAndUniqueFiles) {
  const QDateTime t(QDate(2009, 3, 4), QTime(5, 6, 7));
  // The stamp goes in before the last dot, so a.b.pdf keeps a.b in front of it. Without a dot it
  // lands before the last character: readme becomes readm, the stamp, then e.
  EXPECT_EQ(timeStampedName(QStringLiteral("a.b.pdf"), t), QStringLiteral("a.b.090304_050607.pdf"));
  EXPECT_EQ(timeStampedName(QStringLiteral("readme"), t), QStringLiteral("readm.090304_050607e"));
  QDateTime back;
  ASSERT_TRUE(parseTimeStampedName(QStringLiteral("a.b.090304_050607.pdf"), back));
  // The stamp has two digits for the year, and 09 must be read as 2009 for the way there and back
  // to give the same moment.
  EXPECT_EQ(back, t);
  EXPECT_FALSE(parseTimeStampedName(QStringLiteral("a.b.pdf"), back));
  // Too short to hold a stamp at all, and must be turned down rather than read out of range.
  EXPECT_FALSE(parseTimeStampedName(QStringLiteral(".pdf"), back));
  // The number is filled up to three digits, so 2 becomes 002.
  EXPECT_EQ(versionText(QStringLiteral("_%Y_$version"), 2, t), QStringLiteral("_2009_002"));

  Folders f;
  // The number goes before the last extension with a dot of its own. A name without an extension
  // gets it at the end, as in readme.3.
  EXPECT_EQ(makeUniqueName(f.target, QStringLiteral("page7.pdf"), 12), platform::joinPath(f.target, QStringLiteral("page7.12.pdf")));
  EXPECT_EQ(makeUniqueName(f.target, QStringLiteral("a.b.pdf"), 3), platform::joinPath(f.target, QStringLiteral("a.b.3.pdf")));
  EXPECT_EQ(makeUniqueName(f.target, QStringLiteral("readme"), 3), platform::joinPath(f.target, QStringLiteral("readme.3")));
  testsupport::writeFile(platform::joinPath(f.target, QStringLiteral("page7.12.pdf")), "x");
  // With page7.12.pdf taken, the number is given up and nine digits follow the base name directly.
  // Their value is not known beforehand, so only the pattern is checked.
  const QString timed = QFileInfo(makeUniqueName(f.target, QStringLiteral("page7.pdf"), 12)).fileName();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^page7\\d{9}\\.pdf$")).match(timed).hasMatch()) << timed.toStdString();
}

TEST(CopyEngine, FailFolderDeliveryMakesAFreeName) {
  Folders f;
  testsupport::writeFile(platform::joinPath(f.target, QStringLiteral("bad.pdf")), "earlier failure");
  DeliveryRequest request;
  request.source = f.put(QStringLiteral("bad.pdf"), "this one");
  request.targetFolder = f.target;
  request.name = QStringLiteral("bad.pdf");
  request.uniqueNumber = 4;
  request.modified = sourceTime;
  const DeliveryResult result = deliverFile(request);
  // bad.pdf is taken, so the delivery puts uniqueNumber into the name, and the earlier failure
  // keeps its file.
  EXPECT_EQ(result.name, QStringLiteral("bad.4.pdf"));
  EXPECT_EQ(testsupport::readFile(platform::joinPath(f.target, QStringLiteral("bad.4.pdf"))), QByteArray("this one"));
  EXPECT_EQ(testsupport::readFile(platform::joinPath(f.target, QStringLiteral("bad.pdf"))), QByteArray("earlier failure"));
}

TEST(CopyEngine, HostileNamesAreRefused) {
  Folders f;
  const QString source = f.put(QStringLiteral("n.pdf"), "x");
  // Covers both kinds of separator, the two dot names, an empty name and an absolute path. The
  // backslash is refused too, although it is an ordinary character in a Linux file name.
  for (const QString& name : {QStringLiteral("../escape.pdf"), QStringLiteral("sub/x.pdf"), QStringLiteral(".."),
                              QStringLiteral("."), QString(), QStringLiteral("a\\..\\b.pdf"), QStringLiteral("/etc/x")}) {
    SCOPED_TRACE(name.toStdString());
    DeliveryRequest request;
    request.source = source;
    request.targetFolder = f.target;
    request.name = name;
    // The source stays in place, so the same file can be used for each name of the list.
    request.move = false;
    QString message;
    EXPECT_EQ(errorNumberOf([&] { deliverFile(request); }, &message), 0);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Illegal target file name"))) << message.toStdString();
  }
  // A version pattern cannot lead out of the folder either.
  const QString target = platform::joinPath(f.target, QStringLiteral("v.pdf"));
  testsupport::writeFile(target, "old");
  EXPECT_EQ(errorNumberOf([&] { prepareTarget({OverwriteMode::versionNew, QStringLiteral("/../../x$version")}, target, std::nullopt); }), 0);
  EXPECT_TRUE(QFileInfo::exists(source));
  EXPECT_EQ(entriesOf(f.target), QStringList{QStringLiteral("v.pdf")});
  EXPECT_EQ(entriesOf(f.home.path() + QStringLiteral("/hot")), QStringList{QStringLiteral("n.pdf")});
}

// What a local user may put at a source's name after it was found: a symlink
// to a file only we may read, or a FIFO that no one writes.
struct SwapAtTheSource {
  struct Kind {
    const char* name;
    std::function<bool()> make;
  };
  SwapAtTheSource() { testsupport::writeFile(secret, "root only"); }

  Folders f;
  const QString secret = f.home.file(QStringLiteral("secret.txt"));
  const QString source = platform::joinPath(f.source, QStringLiteral("swap.pdf"));
  const QString target = platform::joinPath(f.target, QStringLiteral("swap.pdf"));
  // The makers capture this, so the struct must stay where it was built and not be copied or
  // moved. Each returns false if the source name is still taken, because neither link nor mkfifo
  // replaces an entry.
  const Kind kinds[2] = {
      {"symlink", [this] { return QFile::link(secret, source); }},
      {"fifo", [this] { return ::mkfifo(QFile::encodeName(source).constData(), 0600) == 0; }},
  };
};

// Neither is read, followed or delivered, by a copy, a move across file
// systems or a rename.
TEST(CopyEngine, SymlinkOrFifoAtTheSourceIsRefusedAndNothingDelivered) {
  SwapAtTheSource swap;
  const QString& secret = swap.secret;
  const QString& source = swap.source;
  const QString& target = swap.target;
  const std::optional<QString> otherVolume = otherVolumeFolder(swap.f.home.path());
  std::optional<QTemporaryDir> elsewhere;
  // The folder is built in place inside the optional, and only if there is a second file system.
  // Without one the third way is left out.
  if (otherVolume) elsewhere.emplace(*otherVolume + QStringLiteral("/vandrel-copy-XXXXXX"));

  for (const SwapAtTheSource::Kind& kind : swap.kinds) {
    for (const int way : {0, 1, 2, 3}) {  // copy, move by rename, move across file systems, plain copy
      if (way == 2 && !elsewhere) continue;
      SCOPED_TRACE(std::string(kind.name) + " way " + std::to_string(way));
      // A refused source stays at its name, and the makers fail on a name that is taken, so it is
      // cleared before each round.
      QFile::remove(source);
      ASSERT_TRUE(kind.make());
      const QString to = way == 2 ? elsewhere->filePath(QStringLiteral("swap.pdf")) : target;
      CopyRequest request;
      request.source = source;
      request.target = to;
      request.move = way == 1 || way == 2;
      QString message;
      // Opening a FIFO to read normally blocks until someone opens it to write, so an engine that
      // did so would hang here instead of reporting an error.
      const int number = errorNumberOf([&] {
        if (way == 3) {
          copyFile2(source, to, {}, false, false);
        } else {
          copyFile(request);
        }
      }, &message);
      // The number depends on the way taken, so any thrown error counts. The text below must name
      // the kind of the source.
      EXPECT_NE(number, -1) << "refused";
      EXPECT_TRUE(message.contains(QStringLiteral("symbolic link")) || message.contains(QStringLiteral("not a regular file")))
          << message.toStdString();
      // exists() follows a link, so a delivered link with no file behind it would look like
      // nothing. isSymLink() looks at the entry itself and catches that.
      EXPECT_FALSE(QFileInfo::exists(to) || QFileInfo(to).isSymLink()) << "nothing at the target";
      EXPECT_TRUE(entriesOf(QFileInfo(to).path()).isEmpty());
    }
  }
  EXPECT_EQ(testsupport::readFile(secret), "root only");
}

// Two renames make no look-up of the name before them: intake's of a file it
// holds open and found regular, and a file in work's leaving the temporary
// folder for a free name. What is swapped in at the name after the check is
// taken out of the target again and refused, and never replaces a file the
// rule lets the file in work replace; the file itself is renamed.
TEST(CopyEngine, ARenameWithoutALookUpBeforeItRefusesWhatWasSwappedInAtItsName) {
  struct Way {
    const char* name;
    std::function<bool(const QString&, const QString&)> rename;
    // The states of the target to start from. The opened file's rename is called without leave to
    // replace, so it is tried with a free name alone; the file in work is tried over an existing
    // file too.
    std::vector<bool> targetThere;
  };
  const Way ways[] = {
      {"opened file", [](const QString& from, const QString& to) { return renameOpenedRegularFile(from, to, false); },
       {false}},
      {"file in work", [](const QString& from, const QString& to) { return renameFileInWork(from, to, true); },
       {false, true}},
  };
  for (const Way& way : ways) {
    SwapAtTheSource swap;
    const QString& source = swap.source;
    const QString& target = swap.target;
    for (const SwapAtTheSource::Kind& kind : swap.kinds) {
      for (const bool there : way.targetThere) {
        SCOPED_TRACE(std::string(way.name) + ", " + kind.name + (there ? " over a delivered file" : " to a free name"));
        QFile::remove(target);
        if (there) testsupport::writeFile(target, "delivered before");
        ASSERT_TRUE(kind.make());
        // Cleared first so that a value left by an earlier call cannot satisfy the check below.
        errno = 0;
        EXPECT_FALSE(way.rename(source, target));
        // Either value is accepted for either kind: ELOOP is the usual answer for a symbolic link,
        // the other is the platform layer's own value for what is not a regular file.
        EXPECT_TRUE(errno == ELOOP || errno == platform::notRegularFileError) << errno;
        if (there) {
          // The call was allowed to replace this file, yet it must still hold its content after
          // the refusal. Replacing it first and checking afterwards would have lost it.
          EXPECT_EQ(testsupport::readFile(target), "delivered before");
        } else {
          EXPECT_FALSE(QFileInfo::exists(target) || QFileInfo(target).isSymLink());
        }
        QFile::remove(source);
      }
    }
    EXPECT_EQ(testsupport::readFile(swap.secret), "root only");
    // The other side of the check: a regular file at the same name goes through. For the file in
    // work this also replaces the file that was there in the last round.
    testsupport::writeFile(source, "the file");
    EXPECT_TRUE(way.rename(source, target));
    EXPECT_EQ(testsupport::readFile(target), "the file");
  }
}

// Every way a copy can fail midway: its numbered error, and no file in the target folder.
TEST(CopyEngine, CopyFailingMidwayLeavesNoPartialTarget) {
  Folders f;
  const QByteArray content = randomBytes(4'000'000, 9);
  const QString target = platform::joinPath(f.target, QStringLiteral("big.pdf"));
  const auto request = [&](bool move) {
    CopyRequest r;
    // Written anew for each case, because the first one cuts the source short.
    r.source = f.put(QStringLiteral("big.pdf"), content);
    r.target = target;
    r.move = move;
    r.modified = sourceTime;
    return r;
  };

  {  // The source shrinks while it is copied.
    const CopyRequest r = request(false);
    CopyControl control;
    control.blockSize = 64'000;
    control.progress = [&](std::uint64_t done) {
      // Cuts the file after the first block, so it ends at 100,000 bytes while the copy expects
      // 4,000,000. The copy must notice the shortfall and not deliver the shorter file.
      if (done == 64'000) {
        ASSERT_EQ(::truncate(QFile::encodeName(r.source).constData(), 100'000), 0);
      }
    };
    QString message;
    EXPECT_EQ(errorNumberOf([&] { copyFile(r, control); }, &message), 26);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error 26: File transfer interrupted "))) << message.toStdString();
    EXPECT_TRUE(entriesOf(f.target).isEmpty());
  }
  {  // Processing stops.
    const CopyRequest r = request(false);
    int blocks = 0;
    CopyControl control;
    control.blockSize = 64'000;
    // True twice and false on the third call, so the stop comes when data has already been
    // written.
    control.keepGoing = [&] { return ++blocks < 3; };
    EXPECT_EQ(errorNumberOf([&] { copyFile(r, control); }), 26);
    EXPECT_TRUE(entriesOf(f.target).isEmpty());
    EXPECT_EQ(testsupport::readFile(r.source), content);
  }
  {  // A write fails (file size limit, which also binds root).
    const CopyRequest r = request(false);
    const std::optional<CWException> failure = failureUnderFileSizeLimit(1'000'000, [&] { copyFile(r); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), 26) << failure->message().toStdString();
    EXPECT_TRUE(entriesOf(f.target).isEmpty());
  }
  {  // A source that cannot be opened.
    CopyRequest r = request(false);
    r.source = platform::joinPath(f.source, QStringLiteral("missing.pdf"));
    QString message;
    EXPECT_EQ(errorNumberOf([&] { copyFile(r); }, &message), 24);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error 24: Could not open temporary file in processAction, "))) << message.toStdString();
    // One missing source, two numbers: 24 while the request says that the file comes from the
    // temporary folder, 35 when it does not.
    r.fromTempFolder = false;
    EXPECT_EQ(errorNumberOf([&] { copyFile(r); }), 35);
  }
  {  // A target folder that is no folder.
    CopyRequest r = request(false);
    testsupport::writeFile(platform::joinPath(f.home.path(), QStringLiteral("plain")), "x");
    // The folder part of this path is a regular file, so nothing can be created below it, whatever
    // the user's rights.
    r.target = platform::joinPath(f.home.path(), QStringLiteral("plain/big.pdf"));
    QString message;
    EXPECT_EQ(errorNumberOf([&] { copyFile(r); }, &message), 25);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error 25: Could not open destination file "))) << message.toStdString();
  }
  {  // A read-only target folder (root writes there anyway: then only the checks above run).
    const CopyRequest r = request(false);
    ASSERT_TRUE(QFile::setPermissions(f.target, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Asked while the write permission is gone: if the system still grants access, the user is not
    // bound by it, and the result of the copy says nothing.
    const bool rootWrites = ::access(QFile::encodeName(f.target).constData(), W_OK) == 0;
    QString message;
    const int error = errorNumberOf([&] { copyFile(r); }, &message);
    // Write permission comes back before the result is judged, since files in the folder cannot be
    // removed without it.
    QFile::setPermissions(f.target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (rootWrites) {
      std::cout << "[ NOTE     ] running as root: a read-only folder does not stop the copy, case skipped\n";
    } else {
      EXPECT_EQ(error, 25);
      EXPECT_TRUE(message.startsWith(QStringLiteral("Error 25: Could not open destination file "))) << message.toStdString();
      EXPECT_TRUE(entriesOf(f.target).isEmpty());
    }
  }
}

// Around the sizes where the copy changes its ring (one block hashed on the
// copying thread, quarters of the file up to 4 MiB, 1 MiB slots above): the
// copy, its md5 and its CRC-32 are those of the source.
TEST(CopyEngine, EveryByteIsCopiedAndHashedWhateverTheRing) {
  Folders f;
  for (const qsizetype size : {qsizetype{1}, qsizetype{262'143}, qsizetype{262'144}, qsizetype{1'000'000},
                               qsizetype{1 << 20}, qsizetype{(1 << 20) + 1}, qsizetype{3'000'001}, qsizetype{9'000'007}}) {
    // The size is also the seed, so each round has other content. The target name is reused, and a
    // file left from the round before could not pass for the new one.
    const QByteArray content = randomBytes(size, static_cast<quint32>(size));
    CopyRequest request;
    request.source = f.put(QStringLiteral("s.pdf"), content);
    request.target = platform::joinPath(f.target, QStringLiteral("s.pdf"));
    request.modified = sourceTime;
    request.knownHash = md5Of(content);
    const CopyResult result = copyFile(request);
    EXPECT_EQ(result.md5, md5Of(content)) << size;
    EXPECT_EQ(result.crc32, crcOf(content)) << size;
    EXPECT_EQ(result.bytes, static_cast<std::uint64_t>(size));
    EXPECT_EQ(testsupport::readFile(request.target), content) << size;
  }
  // A slot size of 0 means that there is no ring: a file of up to 1 MiB is hashed on the copying
  // thread.
  EXPECT_EQ(hashSlotSize(1 << 20, defaultBlockSize), 0u);
  // A quarter of 3,000,001 is just over 750,000 bytes. Rounded up to pages of 4,096 that makes 184
  // pages, or 753,664 bytes.
  EXPECT_EQ(hashSlotSize(3'000'001, defaultBlockSize), 753'664u) << "quarters in whole pages";
  // A quarter of this file would be 125,000,000 bytes, so the default block size sets the upper
  // limit.
  EXPECT_EQ(hashSlotSize(500'000'000, defaultBlockSize), defaultBlockSize);
}

// A write that fails, or a hash that fails on its thread, half-way through
// a file hashed while it is read and written: Error 26 naming the target,
// no file at the target, the source whole.
TEST(CopyEngine, AWriteOrHashFailingMidFileLeavesNoTargetAndKeepsTheSource) {
  Folders f;
  const QByteArray content = randomBytes(3'000'000, 10);
  const QString source = f.put(QStringLiteral("mid.pdf"), content);
  const QString target = platform::joinPath(f.target, QStringLiteral("mid.pdf"));
  std::vector<QString> targets{target};
  const std::optional<QString> other = otherVolumeFolder(f.home.path());
  // Without a second file system this folder is made in the test folder and not used, because no
  // target in it joins the list.
  QTemporaryDir otherTarget(other.value_or(f.home.path()) + QStringLiteral("/vandrel-mid-XXXXXX"));
  if (other) targets.push_back(otherTarget.filePath(QStringLiteral("mid.pdf")));  // a move's block copy

  for (const QString& to : targets) {  // the write side: a file size limit, which also binds root
    CopyRequest request;
    request.source = source;
    request.target = to;
    // The second target lies on the other file system, so asking for a move there still takes the
    // path that copies block by block.
    request.move = to != target;
    request.modified = sourceTime;
    // A tenth of the 3,000,000 bytes fits, so the write fails while reading and hashing are still
    // under way.
    const std::optional<CWException> failure = failureUnderFileSizeLimit(300'000, [&] { copyFile(request); });
    ASSERT_TRUE(failure) << to.toStdString();
    EXPECT_EQ(failure->code(), 26) << failure->message().toStdString();
    EXPECT_TRUE(failure->message().startsWith(QStringLiteral("Error 26: File transfer interrupted ")))
        << failure->message().toStdString();
    EXPECT_EQ(failure->path(), to);
    EXPECT_TRUE(entriesOf(QFileInfo(to).path()).isEmpty()) << to.toStdString();
    EXPECT_EQ(testsupport::readFile(source), content);
  }

  {  // the hash side: the md5 stage throws on its thread after 300,000 bytes (of four slots)
    struct BreakingHash : ByteStage {
      qsizetype seen = 0;
      bool write(QByteArrayView b) override {
        // The block is added before the comparison, so the one that takes the total past 300,000
        // throws, while any before it are accepted.
        if ((seen += b.size()) > 300'000) throw std::runtime_error("md5 unit failed");
        return true;
      }
      bool finish() override { return true; }
    } hash;
    struct stat status {};
    const platform::UniqueFd in(platform::openRegularFile(source, status));
    ASSERT_TRUE(in.valid());
    StreamCopyOutcome outcome;
    {
      // Nothing puts this file into place under its target name, so it must disappear when the
      // block closes. The check for an empty folder further down relies on that scope.
      io::AsideFile aside(target, 0644);
      ASSERT_TRUE(aside.valid());
      outcome = streamCopy(in.get(), aside.fd(), &hash, static_cast<std::uint64_t>(content.size()), {});
    }
    // The exception does not cross over from the hash's thread. It arrives as text in the outcome,
    // together with the flag that a stage failed, and streamCopy returns normally.
    EXPECT_EQ(outcome.hashFailure, QStringLiteral("md5 unit failed"));
    EXPECT_TRUE(outcome.pump.stageFailed);
    EXPECT_TRUE(entriesOf(f.target).isEmpty());
    EXPECT_EQ(testsupport::readFile(source), content);
  }
}

TEST(CopyEngine, FileLargerThanTheFreeSpaceIsRefusedBeforeWriting) {
  Folders f;
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(QFile::encodeName(f.target).constData(), &vfs), 0);
  // f_bavail leaves out the blocks reserved for root and is counted in units of f_frsize, so the
  // product is the space open to an ordinary user, in bytes.
  const qint64 free = static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
  const QString source = f.put(QStringLiteral("huge.pdf"), "x");
  // Growing a file with truncate makes it sparse: it shows the size without taking up the space.
  // The extra 1 GiB keeps it too large even if other programs free some space meanwhile.
  if (::truncate(QFile::encodeName(source).constData(), free + (qint64{1} << 30)) != 0) {
    GTEST_SKIP() << "the file system cannot hold a sparse file larger than its free space";
  }
  CopyRequest request;
  request.source = source;
  request.target = platform::joinPath(f.target, QStringLiteral("huge.pdf"));
  // It has to be a copy: a move within one file system would be a rename, which needs no free
  // space.
  request.move = false;
  QString message;
  EXPECT_EQ(errorNumberOf([&] { copyFile(request); }, &message), 27);
  EXPECT_EQ(message, QStringLiteral("Error 27: Could not write file %1 because the disc is full").arg(request.target));
  EXPECT_TRUE(entriesOf(f.target).isEmpty());
  // Besides the exception, a full disc must be reported in the user log, and exactly once.
  EXPECT_TRUE(testsupport::readLines(Logs::instance().userLogPath())
                  .filter(QStringLiteral("Could not write file %1 because the disc is full").arg(request.target))
                  .size() == 1);
}

TEST(CopyEngine, PlainCopyForConversions) {
  Folders f;
  const QByteArray content = randomBytes(300'000, 5);
  const QString source = f.put(QStringLiteral("p.tif"), content);
  const QString target = platform::joinPath(f.target, QStringLiteral("p.tif"));
  copyFile2(source, target, {OverwriteMode::overwrite, {}}, false, false);
  EXPECT_EQ(testsupport::readFile(target), content);
  // Unlike copyFile, this way of copying leaves no hash stream on the target.
  EXPECT_TRUE(xattrOf(target, "user.VandrelHash").isEmpty());
  EXPECT_EQ(errorNumberOf([&] { copyFile2(source, target, {OverwriteMode::fail, {}}, false, false); }), 20);
  // With true as the fourth argument the source is gone afterwards. The last step relies on that
  // for its missing source.
  copyFile2(source, platform::joinPath(f.target, QStringLiteral("q.tif")), {OverwriteMode::fail, {}}, true, false);
  EXPECT_FALSE(QFileInfo::exists(source));
  QString message;
  bool keep = false;
  // The source no longer exists, so even with leave to overwrite the call must fail on opening it
  // and carry the failNow() mark. The number is not checked.
  errorNumberOf([&] { copyFile2(source, target, {OverwriteMode::overwrite, {}}, false, false); }, &message, &keep);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Could not open file "))) << message.toStdString();
  EXPECT_TRUE(keep);
}

TEST(CopyEngine, DiagnosesMissingFiles) {
  Folders f;
  const QString source = f.put(QStringLiteral("s.pdf"), "x");
  // Finds the cause by looking at the two paths, with no copy tried before. Here the source
  // exists, so the missing target folder is what gets named.
  EXPECT_EQ(diagnoseCopyError(source, QStringLiteral("/nonexistent-vandrel/x.pdf")),
            QStringLiteral("Target folder /nonexistent-vandrel not found"));
  // Both the source and the target folder are there, so no cause can be found and the general text
  // with the target's name is returned.
  EXPECT_EQ(diagnoseCopyError(source, platform::joinPath(f.target, QStringLiteral("x.pdf"))),
            QStringLiteral("Unknown path error with filename ") + platform::joinPath(f.target, QStringLiteral("x.pdf")));
  EXPECT_EQ(diagnoseCopyError(source + QStringLiteral("-gone"), platform::joinPath(f.target, QStringLiteral("x.pdf"))),
            QStringLiteral("Source file %1-gone not found").arg(source));
}
