/*
 * Keeps the waiting posts in a deque and stores them as tab-separated lines through the shared
 * CSave writer. A poster takes a copy with front() and then calls popFront() or rejectFront().
 * append() and popFront() change memory alone, so the file follows at the next save();
 * rejectFront() saves by itself once it sets a record aside.
 */
#include "engine/quorvane/QueuedPackages.h"

#include "app/cipher/Base64.h"
#include "app/Logs.h"
#include "model/xml/CSave.h"

#include <QFile>

namespace {

// Tabs and line ends would shift the columns of the file.
QString oneField(const QString& text) {
  QString clean = text;
  for (QChar& c : clean) {
    if (c.unicode() < 32) c = QLatin1Char(' ');
  }
  return clean;
}

}  // namespace

QString postKindName(int kind) {
  static const char* const names[] = {"xml2Quorvane", "meta_dummy",  "publish_dummy", "createQuorvane_dummy",
                                      "addNewProject_dummy", "waitActivate", "storelink"};
  // A kind outside the table still gets a name: 9 gives xmlpost9.
  if (kind >= 0 && kind < int(std::size(names))) return QString::fromLatin1(names[kind]);
  return QStringLiteral("xmlpost%1").arg(kind);
}

QString postKindScript(int kind) {
  return kind == postPublishDummy ? QStringLiteral("korvendapublish.rez") : QStringLiteral("xmlimport.rez");
}

// A limit of zero or less is raised to 1, so the first refusal then sets the record aside.
QueuedPackages::QueuedPackages(CSave& writer, QString dbFilesFolder, int maxRejections)
    : writer_(writer), folder_(std::move(dbFilesFolder)), maxRejections_(std::max(1, maxRejections)) {}

void QueuedPackages::append(postRecordType record) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(record));
}

bool QueuedPackages::empty() const {
  std::lock_guard lock(mutex_);
  return queue_.empty();
}

std::size_t QueuedPackages::size() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::optional<postRecordType> QueuedPackages::front() const {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  return queue_.front();
}

std::vector<postRecordType> QueuedPackages::records() const {
  std::lock_guard lock(mutex_);
  return {queue_.begin(), queue_.end()};
}

void QueuedPackages::popFront() {
  std::lock_guard lock(mutex_);
  if (!queue_.empty()) queue_.pop_front();
}

bool QueuedPackages::rejectFront(const QString& reason) {
  // The writer's lock before the queue's, as in the settings save (which
  // holds it while it saves every data file, this queue included).
  std::lock_guard writing(writer_.mutex());
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  postRecordType& record = queue_.front();
  // The count sits in the queued record and is not written to the file, so a restart begins again
  // at zero.
  if (++record.rejections < maxRejections_) return false;
  bool opened = false;
  // write() builds the file from the given list alone, so the records set aside earlier are read
  // back first.
  std::deque<postRecordType> rejected = read(rejectedPath(), &opened);
  rejected.push_back(record);
  if (!write(rejected, rejectedPath())) {
    writelog("Could not set aside the queued package %s for item %s, it stays queued", postKindName(record.kind),
             record.itemCode);
    // The record is stored elsewhere before it leaves the queue, so a failed write loses nothing;
    // it gets a full set of tries before the next attempt.
    record.rejections = 0;
    return false;
  }
  writelog("Quorvane refused the queued package %s (itemcode %s projectcode %s) %i times, it has been set aside "
           "into %s so that later posts can go on. Last error: %s",
           postKindName(record.kind), record.itemCode, record.projectCode, record.rejections, rejectedPath(), reason);
  queue_.pop_front();
  // save() takes both locks again, so both have to be recursive.
  save();
  return true;
}

void QueuedPackages::load() {
  debugLog("CPolling::loadQueudPackages()");
  bool opened = false;
  // The file is read before mutex_ is taken: read() locks the writer, and the opposite order to
  // save() could deadlock.
  std::deque<postRecordType> loaded = read(path(), &opened);
  std::lock_guard lock(mutex_);
  queue_ = std::move(loaded);
}

bool QueuedPackages::save() {
  std::lock_guard writing(writer_.mutex());
  std::lock_guard lock(mutex_);
  // An old file left behind would bring posted records back at the next load().
  if (queue_.empty()) {
    QFile::remove(path());
    return true;
  }
  if (!write(queue_, path())) {
    writelog("Could not open file to save queud pacckages");
    return false;
  }
  debugLog("CPolling::saveQueudPackages saving %i entries", int(queue_.size()));
  return true;
}

std::vector<postRecordType> QueuedPackages::setAside() const {
  bool opened = false;
  const std::deque<postRecordType> records = read(rejectedPath(), &opened);
  return {records.begin(), records.end()};
}

bool QueuedPackages::write(const std::deque<postRecordType>& records, const QString& path) const {
  CSave& writer = writer_;
  std::lock_guard lock(writer.mutex());
  writer.reset(qsizetype(records.size()) * 200);
  for (const postRecordType& record : records) {
    // Five columns: kind, item code, project code, status, document. Base64 keeps tabs and line
    // ends of the document out of the columns.
    writer.addLine("%i\t%s\t%s\t%i\t%s", record.kind, oneField(record.itemCode), oneField(record.projectCode),
                   record.status, QString::fromLatin1(base64::encode(record.data)));
  }
  return writer.saveFile(CSave::alwaysBackup, path);
}

std::deque<postRecordType> QueuedPackages::read(const QString& path, bool* opened) const {
  std::deque<postRecordType> records;
  CSave& reader = writer_;
  std::lock_guard lock(reader.mutex());
  *opened = reader.loadFile(path);
  if (!*opened) return records;
  while (reader.readLine()) {
    const int fields = reader.fieldCount();
    // Lines of two fields (kind and document) or at least five are taken; others are logged and
    // skipped, so one damaged line does not cost the rest. With two fields the codes stay empty
    // and the status stays -1.
    if (fields != 2 && fields < 5) {
      debugLog("CPolling::loadQueudPackages Could not load %s", QString::fromUtf8(reader.rawLine()));
      continue;
    }
    postRecordType record;
    record.kind = static_cast<int>(reader.fieldInt(0));
    if (fields == 2) {
      record.data = base64::decodeExact(reader.field(1).toLatin1());
    } else {
      record.itemCode = reader.field(1).toString();
      record.projectCode = reader.field(2).toString();
      record.status = static_cast<int>(reader.fieldInt(3));
      record.data = base64::decodeExact(reader.field(4).toLatin1());
    }
    records.push_back(std::move(record));
  }
  return records;
}
