/*
 * Keeps track of the folder new files go to and replaces it with a fresh dated one as it fills.
 * countIntake samples the entry count now and then and calls rotateTempFolder, whose setCurrent
 * makes the cached ready folder stale, so the next readyFolder call checks again. The folder names
 * are read and set under a mutex held briefly. Rotation works on copies and may wait for minutes
 * without blocking other threads.
 */
#include "engine/intake/TempFolder.h"

#include "app/Logs.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/LocalClock.h"
#include "platform/Owned.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>

namespace intake {
namespace {

// Dated folders made in one minute ("_1" ... "_999" after the first).
constexpr int maxFoldersPerMinute = 999;

// Sleeps up to `ms`, in short slices, while `keepGoing` holds.
bool waitWhile(std::uint32_t ms, const std::function<bool()>& keepGoing) {
  const std::uint64_t end = platform::tickCount() + ms;
  while (platform::tickCount() < end) {
    if (keepGoing && !keepGoing()) return false;
    // If the clock passes `end` after the loop test, the unsigned difference wraps to a huge
    // value; the cap of 50 keeps the sleep short.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint64_t>(50, end - platform::tickCount())));
  }
  return !keepGoing || keepGoing();
}

// The names in a folder, counted without sorting or a stat of each (the
// folder may hold thousands of files in work).
qsizetype folderEntryCount(const QString& folder) {
  const Owned<DIR, ::closedir> dir(::opendir(QFile::encodeName(folder).constData()));
  // An unreadable folder counts as empty, so it triggers no rotation.
  if (!dir) return 0;
  qsizetype count = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
  }
  return count;
}

}  // namespace

void TempFolder::setBase(const QString& base) {
  std::lock_guard guard(mutex_);
  base_ = platform::withTrailingSeparator(base);
  // A later change of base leaves the current folder in use until the next rotation.
  if (current_.isEmpty()) current_ = base_;
}

QString confinedTempName(const QString& path, const QString& base) {
  // Tested on the raw path, because cleanPath would resolve ".." and hide the step.
  if (base.isEmpty() || path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return {};
  const QString folder = QDir::cleanPath(base) + QLatin1Char('/');
  const QString cleaned = QDir::cleanPath(path);
  if (!cleaned.startsWith(folder)) return {};
  const QStringList steps = cleaned.mid(folder.size()).split(QLatin1Char('/'));
  // With base "/t/", "/t//a/./b" cleans to "/t/a/b" and passes with two steps; "/t/b" has one and
  // "/t/a/b/c" three, so both give an empty name.
  if (steps.size() != 2 || steps[0].isEmpty() || steps[1].isEmpty()) return {};
  return cleaned;
}

QString TempFolder::base() const {
  std::lock_guard guard(mutex_);
  return base_;
}

QString TempFolder::current() const {
  std::lock_guard guard(mutex_);
  return current_;
}

void TempFolder::setCurrent(const QString& folder) {
  std::lock_guard guard(mutex_);
  current_ = platform::withTrailingSeparator(folder);
}

QString TempFolder::readyFolder() {
  std::lock_guard guard(mutex_);
  if (ready_ == current_ && !ready_.isEmpty()) return ready_;
  struct stat status {};
  // On failure `ready_` stays different from `current_`, so the next call tries again.
  if (platform::ensureFolder(current_) && ::stat(QFile::encodeName(current_).constData(), &status) == 0) {
    ready_ = current_;
    readyDevice_ = static_cast<long long>(status.st_dev);
  }
  return current_;
}

void TempFolder::forgetReadyFolder() {
  std::lock_guard guard(mutex_);
  ready_.clear();
  readyDevice_ = -1;
}

long long TempFolder::readyDeviceFor(const QString& path) const {
  std::lock_guard guard(mutex_);
  const bool inReady = !ready_.isEmpty() && path.size() > ready_.size() && path.startsWith(ready_) &&
                       path.indexOf(QLatin1Char('/'), ready_.size()) < 0;
  return inReady ? readyDevice_ : -1;
}

void TempFolder::countIntake(const std::function<bool()>& keepGoing) {
  const std::int64_t previous = intakeCounter_.fetch_add(1);
  // fetch_add returns the old value, so calls 1, 101, 201 go on to count, each in a single thread.
  if (previous % 100 != 0) return;
  // With the default 2000, rotation starts at 1901 entries, leaving room until the next count.
  if (folderEntryCount(current()) > maxFiles.load() - 100) rotateTempFolder(keepGoing);
}

bool TempFolder::rotateTempFolder(const std::function<bool()>& keepGoing) {
  const QString root = base();
  if (root.isEmpty()) return false;
  const int rounds = std::max(1, retryRounds.load());
  for (int round = 0; round < rounds; ++round) {
    QDir baseDir(root);
    for (const QString& sub : baseDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
      baseDir.rmdir(sub);  // only empty ones go
    }
    const QDateTime now = platform::currentLocalDateTime();
    const QString name = platform::formatText("%hu%02hu%02hu_%02hu%02hu", now.date().year(), now.date().month(),
                                              now.date().day(), now.time().hour(), now.time().minute());
    // A burst fills several folders in one minute: each takes the next free
    // number rather than waiting for the next minute.
    const QByteArray stem = QFile::encodeName(root + name);
    for (int number = 0; number <= maxFoldersPerMinute; ++number) {
      const QByteArray candidate = number == 0 ? stem : stem + '_' + QByteArray::number(number);
      // mkdir both tests and claims the name, so two threads rotating at once get different
      // folders.
      if (::mkdir(candidate.constData(), 0777) == 0) {
        setCurrent(QFile::decodeName(candidate) + QLatin1Char('/'));
        return true;
      }
      // Only a taken name is worth another number; other errors go to the wait below.
      if (errno != EEXIST) break;
    }
    debugLog("new current temp folder error waiting ");
    // No wait follows the last round: five rounds at the default 120 seconds wait at most four
    // times, eight minutes.
    if (round + 1 < rounds && !waitWhile(retryDelayMs.load(), keepGoing)) break;
  }
  writelog("Could not create a new temporary folder in %s, going on with %s", root, current());
  return false;
}

}  // namespace intake
