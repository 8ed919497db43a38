/*
 * Keeps a map of transfers in memory and a text file from which the map can be rebuilt after a
 * kill. A line holds a kind letter, a time, the id and the fields, parted by tabs: B begins a
 * record, E marks its end, F drops it, and open replays them in order. begin, end and forget
 * change the map and append their line under one mutex, so the lines stand in the order of the
 * changes. Without a path the map works alone.
 */
#include "engine/upload/TransferJournal.h"

#include "app/Logs.h"
#include "platform/AppendFile.h"
#include "platform/AtomicFile.h"

#include <QFile>

#include <cerrno>

namespace {

// Fields are percent-encoded where they could break a line or a field.
QByteArray encodeField(const QString& text) { return text.toUtf8().toPercentEncoding(" /:.,-_+()[]@#$&=!~'"); }

QString decodeField(const QByteArray& field) { return QString::fromUtf8(QByteArray::fromPercentEncoding(field)); }

// Tabs and line ends inside a field are encoded, so splitting at them is exact. Kind B, time 100,
// id "a|b" and field "x y" give B, 100, a%7Cb and "x y" between tabs.
QByteArray lineOf(char kind, qint64 time, const QString& id, const QStringList& fields) {
  QByteArray line;
  line += kind;
  line += '\t';
  line += QByteArray::number(time);
  line += '\t';
  line += encodeField(id);
  for (const QString& field : fields) {
    line += '\t';
    line += encodeField(field);
  }
  line += '\n';
  return line;
}

}  // namespace

TransferJournal::~TransferJournal() = default;

void TransferJournal::open(const QString& path, const std::function<bool(const QString&, const Record&)>& keep) {
  std::lock_guard lock(mutex_);
  // Closed before the file is replaced below; an open descriptor would go on writing to the old
  // file. append opens the new one.
  file_.reset();
  records_.clear();
  path_ = path;
  if (path_.isEmpty()) return;
  std::map<QString, Record> read;
  QFile file(path_);
  if (file.open(QIODevice::ReadOnly)) {
    while (!file.atEnd()) {
      const QByteArray line = file.readLine();
      // A line cut by the kill has no line end: its transfer had not begun.
      if (!line.endsWith('\n')) break;
      const QList<QByteArray> parts = line.chopped(1).split('\t');
      // A line that cannot be understood is passed over and the reading goes on behind it.
      if (parts.size() < 3 || parts[0].size() != 1) continue;
      const qint64 time = parts[1].toLongLong();
      const QString id = decodeField(parts[2]);
      switch (parts[0].at(0)) {
        case 'B': {
          Record record;
          record.begun = time;
          for (qsizetype i = 3; i < parts.size(); ++i) record.fields << decodeField(parts[i]);
          // A second B for an id replaces the whole record, its end time too: the transfer counts
          // as under way again.
          read[id] = record;
          break;
        }
        case 'E':
          if (auto it = read.find(id); it != read.end()) it->second.ended = time;
          break;
        case 'F':
          read.erase(id);
          break;
        default:
          break;
      }
    }
  }
  QByteArray kept;
  for (auto& [id, record] : read) {
    // Set before `keep` is asked, so the callback sees the record as one of the last run.
    record.lastRun = true;
    if (!keep(id, record)) continue;
    // B must come before E, because an E without a known record is ignored when the file is read.
    kept += lineOf('B', record.begun, id, record.fields);
    if (record.ended != 0) kept += lineOf('E', record.ended, id, {});
    records_.emplace(id, std::move(record));
  }
  if (!platform::writeFileAtomically(path_, kept)) writelog("The transfer journal %s could not be written", path_);
}

// The caller holds mutex_. A failure is logged and not thrown, so a transfer goes on even when its
// line could not be written.
void TransferJournal::append(const QByteArray& line) {
  if (path_.isEmpty()) return;
  if (!file_.valid()) file_ = platform::openForAppending(path_, 0600);
  if (!file_.valid() || !platform::writeAll(file_.get(), line)) {
    // Saved first, because closing the file may change errno.
    const int error = errno;
    file_.reset();  // opened again for the next line
    logSystemError(nullptr, true, error, "transfer journal %s not written: ", path_);
  }
}

void TransferJournal::begin(const QString& id, const QStringList& fields) {
  std::lock_guard lock(mutex_);
  Record record;
  record.fields = fields;
  record.begun = QDateTime::currentSecsSinceEpoch();
  append(lineOf('B', record.begun, id, fields));
  records_[id] = std::move(record);
}

void TransferJournal::end(const QString& id) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(id);
  // An unknown id writes no line, so the file does not grow by ends that belong to no record.
  if (it == records_.end()) return;
  it->second.ended = QDateTime::currentSecsSinceEpoch();
  append(lineOf('E', it->second.ended, id, {}));
}

void TransferJournal::forget(const QString& id) {
  std::lock_guard lock(mutex_);
  if (records_.erase(id) == 0) return;
  append(lineOf('F', QDateTime::currentSecsSinceEpoch(), id, {}));
}

// Returns a copy, since a reference into the map would outlive the lock.
std::optional<TransferJournal::Record> TransferJournal::find(const QString& id) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(id);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

QStringList TransferJournal::finished() const {
  std::lock_guard lock(mutex_);
  QStringList ids;
  for (const auto& [id, record] : records_) {
    if (record.ended != 0) ids << id;
  }
  return ids;
}
