// The temporary folder of intake: files in work live in a dated sub folder of
// the configured base folder (setting "tempfolder"), which is replaced by a
// new one when it holds too many files. One per engine (IntakeServices);
// every member is safe to use from the threads that take files in (mutex_
// guards the folder names and the ready folder's device).
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace intake {

// `path` cleaned ("//" and "/./" taken out) when it names an entry directly
// in a sub folder of `base`, where intake and downloads keep the files in
// work, without a step out ("..") on the way; otherwise empty. Readers of
// journals confine the names they read with it.
QString confinedTempName(const QString& path, const QString& base);

class TempFolder {
 public:
  static constexpr int defaultMaxFiles = 2000;
  static constexpr std::uint32_t defaultRetryDelayMs = 120'000;
  static constexpr int defaultRetryRounds = 5;

  // The base folder (ends with '/').
  void setBase(const QString& base);
  QString base() const;
  // The folder new files go to (ends with '/'); the base until a rotation.
  QString current() const;
  void setCurrent(const QString& folder);
  // The current folder, made sure of once per folder rather than for every
  // file: made when missing, its device noted for same-volume checks.
  QString readyFolder();
  // The ready folder vanished: the next readyFolder() makes it again.
  void forgetReadyFolder();
  // The ready folder's device when `path` names an entry directly in it,
  // else -1 (the caller then asks the file system).
  long long readyDeviceFor(const QString& path) const;

  // The next number for unique names (wraps at 65,536).
  std::uint16_t nextNumber() { return number_.fetch_add(1); }
  void setNumber(std::uint16_t number) { number_.store(number); }
  std::uint16_t number() const { return number_.load(); }

  // Counts one file brought in; every hundredth counts the current folder
  // and rotates it when it is close to `maxFiles`.
  void countIntake(const std::function<bool()>& keepGoing);

  // Makes a new dated current folder, removing the empty old ones. When the
  // folder cannot be created it waits `retryDelayMs` and tries again, at most
  // `retryRounds` times and only while `keepGoing` holds; false when no new
  // folder was made (the current one stays).
  bool rotateTempFolder(const std::function<bool()>& keepGoing = {});

  std::atomic<int> maxFiles{defaultMaxFiles};
  std::atomic<std::uint32_t> retryDelayMs{defaultRetryDelayMs};
  std::atomic<int> retryRounds{defaultRetryRounds};
  // The sum of the sizes of the files in work: every pass of the scheduler
  // sets it, intake raises it by each file it brings in.
  std::atomic<std::uint64_t> bytesInWork{0};

 private:
  mutable std::mutex mutex_;
  QString base_;
  QString current_;
  QString ready_;  // current_ once made sure of; empty: not yet
  long long readyDevice_ = -1;
  std::atomic<std::uint16_t> number_{0};
  std::atomic<std::int64_t> intakeCounter_{0};
};

}  // namespace intake
