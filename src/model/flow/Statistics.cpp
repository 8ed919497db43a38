/*
 * Counts files and bytes into day buckets and carries them across restarts. Each count goes into
 * one record and, where it applies, into a grand total, all under the counter lock. Saving first
 * copies the records into a CSave under that lock and then writes the file without it, so counting
 * does not wait for the disk. Loading relies on the line and field order that saving produced. The
 * day change moves all buckets together and advances the reference time it is measured from.
 */
#include "model/flow/Statistics.h"

#include "app/Logs.h"
#include "model/xml/CSave.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

namespace {

// Three numbers that name the record and two totals, then a pair of files and bytes for each day.
constexpr int fieldsPerLine = 5 + 2 * statsType::days;

// The field order here is the one readRecord expects; a change must be made in both.
void writeRecord(CSave& writer, int folder, int templ, int action, const statsType& record) {
  QString line;
  line.reserve(600);
  line += QString::number(folder) + QLatin1Char('\t') + QString::number(templ) + QLatin1Char('\t') +
          QString::number(action) + QLatin1Char('\t') + QString::number(record.totalFiles) + QLatin1Char('\t') +
          QString::number(record.totalBytes);
  for (int day = 0; day < statsType::days; ++day) {
    line += QLatin1Char('\t') + QString::number(record.filesPerDay[day]) + QLatin1Char('\t') +
            QString::number(record.bytesPerDay[day]);
  }
  writer.append(line);
  writer.addLine();
}

void readRecord(const CSave& reader, statsType& record) {
  if (reader.fieldCount() != fieldsPerLine) {
    debugLog("CStatistics::load() line with %i fields instead of %i", reader.fieldCount(), fieldsPerLine);
  }
  record.totalFiles = static_cast<quint32>(reader.fieldUInt64(3));
  record.totalBytes = reader.fieldUInt64(4);
  for (int day = 0; day < statsType::days; ++day) {
    // Day d has its files in field 5 + 2d and its bytes in the next one: day 0 in 5 and 6, day 29
    // in 63 and 64.
    record.filesPerDay[day] = static_cast<quint32>(reader.fieldUInt64(5 + 2 * day));
    record.bytesPerDay[day] = reader.fieldUInt64(6 + 2 * day);
  }
}

}  // namespace

void statsType::add(quint64 bytes, int kind, CStatistics& statistics) {
  // One lock spans the record and the grand total, so a save or a day change never sees a file
  // counted in only one of them.
  std::lock_guard lock(statistics.counterLock());
  const auto count = [bytes](statsType& record) {
    ++record.filesPerDay[0];
    record.bytesPerDay[0] += bytes;
    record.totalBytes += bytes;
    ++record.totalFiles;
  };
  count(*this);
  // An action's count goes to the processed total whatever its flag says. For other kinds the flag
  // decides, and without it only the record itself counts.
  if (kind == actionKind) {
    count(statistics.processed);
  } else if (feedsReadTotals) {
    count(statistics.read);
  }
}

quint32 statsType::filesLast30Days() const {
  quint32 sum = 0;
  for (quint32 files : filesPerDay) sum += files;
  return sum;
}

quint64 statsType::bytesLast30Days() const {
  quint64 sum = 0;
  for (quint64 bytes : bytesPerDay) sum += bytes;
  return sum;
}

void statsType::shift(int dayCount) {
  if (dayCount < 1) return;
  const int n = std::min(dayCount, days);
  // Source and target overlap, so the move runs from the back; from the front it would overwrite
  // buckets not yet moved. With n = 2, today's bucket goes to index 2, the two oldest drop out and
  // indexes 0 and 1 become empty. With n = 30 nothing is moved and all are cleared.
  std::move_backward(bytesPerDay.begin(), bytesPerDay.end() - n, bytesPerDay.end());
  std::move_backward(filesPerDay.begin(), filesPerDay.end() - n, filesPerDay.end());
  std::fill(bytesPerDay.begin(), bytesPerDay.begin() + n, 0);
  std::fill(filesPerDay.begin(), filesPerDay.begin() + n, 0);
}

bool statsType::operator==(const statsType& other) const {
  // feedsReadTotals is left out: it tells where counts go and is not a count itself.
  return bytesPerDay == other.bytesPerDay && filesPerDay == other.filesPerDay && totalBytes == other.totalBytes &&
         totalFiles == other.totalFiles;
}

QString CStatistics::summaryText(const statsType& record) {
  // A megabyte is 1,000,000 bytes here and the division rounds down, so 1,999,999 bytes show as 1
  // MB.
  return platform::formatText("%lu files (%llu MB), last 30 days: %lu files (%llu MB)", record.totalFiles,
                              record.totalBytes / 1'000'000, record.filesLast30Days(),
                              record.bytesLast30Days() / 1'000'000);
}

bool CStatistics::save(StatisticsTree& tree, const QString& dbFolder, platform::IniProfile& profile, CSave& writer,
                       const QDateTime& now) {
  // The writer lends only its mutex; the lines go into the CSave that takeRecords creates. The
  // mutex is taken before the counter lock, which takeRecords takes inside.
  std::lock_guard saveLock(writer.mutex());
  return writeRecords(*takeRecords(tree), dbFolder, profile, now);
}

std::shared_ptr<CSave> CStatistics::takeRecords(StatisticsTree& tree) {
  auto records = std::make_shared<CSave>();
  records->reset(200 * (tree.folderCount() + 2) * 2);
  std::lock_guard lock(counterLock());
  // The grand totals must stay the first two lines, processed before read: load recognizes them by
  // position, not by their -1 numbers.
  writeRecord(*records, -1, -1, -1, processed);
  writeRecord(*records, -1, -1, -1, read);
  // A folder not in use gets no line of its own here, so a later load leaves its record as it is.
  for (int folder = 1; folder <= tree.folderCount(); ++folder) {
    if (tree.folderInUse(folder)) writeRecord(*records, folder, -1, -1, tree.folderStats(folder));
  }
  tree.forEachAction([&](int folder, int templ, int action, statsType& record) {
    writeRecord(*records, folder, templ, action, record);
  });
  return records;
}

bool CStatistics::writeRecords(CSave& records, const QString& dbFolder, platform::IniProfile& profile,
                               const QDateTime& now) {
  // The reference moves with each save so that a restart next morning sees the date change.
  profile.writeString(QStringLiteral("Settings"), QStringLiteral("time"), QString::number(now.toSecsSinceEpoch()));
  return records.saveFile(CSave::alwaysBackup, platform::joinPath(dbFolder, QStringLiteral("stat.dat")));
}

void CStatistics::load(StatisticsTree& tree, const QString& dbFolder, platform::IniProfile& profile, CSave& reader,
                       const QDateTime& now) {
  {
    std::lock_guard loadLock(reader.mutex());
    debugLog("Loading statistics");
    // If the file cannot be loaded, the records and totals keep their values, and the reference
    // time below is still set.
    if (reader.loadFile(platform::joinPath(dbFolder, QStringLiteral("stat.dat")))) {
      std::lock_guard lock(counterLock());
      if (reader.readLine()) readRecord(reader, processed);
      if (reader.readLine()) readRecord(reader, read);
      while (reader.readLine()) {
        const qint64 folder = reader.fieldInt(0);
        const qint64 templ = reader.fieldInt(1);
        const qint64 action = reader.fieldInt(2);
        // The saved numbers are positions, so the tree may have fewer folders now than when the
        // file was written. Such lines are logged and skipped.
        if (folder <= 0 || folder > tree.folderCount()) {
          debugLog("CStatistics::load() illegal folder id %lu", static_cast<quint32>(folder));
          continue;
        }
        const int f = static_cast<int>(folder);
        // Template -1 marks a folder's own line. For an action line the template number is tested
        // first, so actionCount is never asked about a template outside the range.
        if (templ == -1) {
          readRecord(reader, tree.folderStats(f));
        } else if (templ >= 0 && templ < tree.templateCount(f) && action >= 0 &&
                   action < tree.actionCount(f, static_cast<int>(templ))) {
          readRecord(reader, tree.actionStats(f, static_cast<int>(templ), static_cast<int>(action)));
        } else {
          debugLog("CStatistics::load() illegal action reference tnum %lu f has %lu  templates action num %lu",
                   static_cast<quint32>(templ), tree.templateCount(f), static_cast<quint32>(action));
        }
      }
    }
  }
  const QString stored = profile.getString(QStringLiteral("Settings"), QStringLiteral("time"));
  bool ok = false;
  const qint64 seconds = stored.toLongLong(&ok);
  // Without a readable stored time, counting starts from now, and the buckets first move at the
  // next change of date.
  referenceTime_ = ok ? seconds : now.toSecsSinceEpoch();
}

int CStatistics::dayChange(StatisticsTree& tree, const QDateTime& now) {
  const QDate reference = QDateTime::fromSecsSinceEpoch(referenceTime_).date();
  const QDate today = now.date();
  if (today == reference) return 0;
  // From 00:00 to 00:10 the new date is not acted on. The reference time stays as it was, so a
  // call at 00:11 still sees the change.
  if (now.time().hour() == 0 && now.time().minute() <= 10) return 0;
  // After 45 days the buckets move by 30, which empties them. A date before the reference gives
  // -1: shift then changes nothing, but the reference still moves to now.
  const int days = static_cast<int>(std::clamp<qint64>(reference.daysTo(today), -1, statsType::days));
  referenceTime_ = now.toSecsSinceEpoch();
  std::lock_guard lock(counterLock());
  for (int folder = 1; folder <= tree.folderCount(); ++folder) tree.folderStats(folder).shift(days);
  processed.shift(days);
  read.shift(days);
  tree.forEachAction([days](int, int, int, statsType& record) { record.shift(days); });
  debugLog("CStatistics::dayChange %i days", days);
  return days;
}
