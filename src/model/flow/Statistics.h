// Processing statistics: files and bytes per hot folder and per action, in
// total and per day for the last 30 days, plus two grand totals (files read
// from hot folders, files processed by actions). Stored in stat.dat in the DB
// files folder (65 tab-separated fields a line) and the profile value
// "Settings"/"time" (the moment of the last day change).
//
// Locking: the counter lock of the model's statistics, held only for the
// moment of a count, a shift or a copy; it is taken after the CSave lock, never before,
// and no other lock is taken while it is held.
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <mutex>

class CSave;
class CStatistics;
namespace platform {
class IniProfile;
}

struct statsType {
  static constexpr int days = 30;
  static constexpr int actionKind = 4;  // counts also into the processed totals

  std::array<quint64, days> bytesPerDay{};  // index 0 is today
  std::array<quint32, days> filesPerDay{};
  quint64 totalBytes = 0;
  quint32 totalFiles = 0;
  // Set on hot-folder records: their counts also go into the read totals.
  bool feedsReadTotals = false;

  // Counts one file of `bytes` (kind 4 for an action's record, 0 for a hot
  // folder's) here and in the totals of `statistics` (the model's).
  void add(quint64 bytes, int kind, CStatistics& statistics);
  quint32 filesLast30Days() const;
  quint64 bytesLast30Days() const;
  // Moves the buckets up by `dayCount` days (1..30; others change nothing but
  // 30+ empties them); totals stay.
  void shift(int dayCount);

  bool operator==(const statsType& other) const;
};

// What the statistics need of the flow model. Hot folders are numbered from 1
// by their position in the hot-folder list; templates and actions from 0 by
// their position under their parent.
class StatisticsTree {
 public:
  virtual ~StatisticsTree() = default;
  virtual int folderCount() const = 0;
  virtual bool folderInUse(int folderNumber) const = 0;
  virtual statsType& folderStats(int folderNumber) = 0;
  virtual int templateCount(int folderNumber) const = 0;
  virtual int actionCount(int folderNumber, int templateNumber) const = 0;
  virtual statsType& actionStats(int folderNumber, int templateNumber, int actionNumber) = 0;
  // Every action of the flow tree, walked from the root (children from the
  // last to the first; actions below actions are not reached).
  virtual void forEachAction(
      const std::function<void(int folderNumber, int templateNumber, int actionNumber, statsType&)>& visit) = 0;
};

class CStatistics {
 public:
  // Guards the records of the model and these totals.
  std::mutex& counterLock() { return counterLock_; }

  statsType processed;
  statsType read;

  // "%lu files (%I64u MB), last 30 days: %lu files (%I64u MB)"
  static QString summaryText(const statsType& record);

  // Writes stat.dat into `dbFolder` and the reference time into the profile.
  bool save(StatisticsTree& tree, const QString& dbFolder, platform::IniProfile& profile,
            CSave& writer, const QDateTime& now = QDateTime::currentDateTime());
  // The save in two halves: the records taken from `tree` on the thread
  // that owns it (the counters under their lock), then their write, which
  // reads nothing of the tree, on any thread.
  std::shared_ptr<CSave> takeRecords(StatisticsTree& tree);
  bool writeRecords(CSave& records, const QString& dbFolder, platform::IniProfile& profile,
                    const QDateTime& now = QDateTime::currentDateTime());
  // Reads stat.dat from `dbFolder` into the records of `tree` and the totals.
  void load(StatisticsTree& tree, const QString& dbFolder, platform::IniProfile& profile, CSave& reader,
            const QDateTime& now = QDateTime::currentDateTime());
  // Moves every bucket when the local date changed since the reference time
  // (not before 00:11). Returns the number of days moved.
  int dayChange(StatisticsTree& tree, const QDateTime& now = QDateTime::currentDateTime());

  qint64 referenceTime() const { return referenceTime_; }
  void setReferenceTime(qint64 secondsSince1970) { referenceTime_ = secondsSince1970; }

 private:
  std::mutex counterLock_;
  qint64 referenceTime_ = 0;
};
