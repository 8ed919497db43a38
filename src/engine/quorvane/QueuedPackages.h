// Posts to Quorvane that could not be made: kept in order, written to
// queudpackages.dat in the DB files folder and posted again before any later
// post. A post that Quorvane itself keeps refusing (an answer, not a lost
// connection) is set aside after `maxRejections` tries into
// queudpackages.rejected.dat, so one bad document cannot block every later
// post; it stays there for an operator.
//
// Threads: every operation takes the queue's own lock.
#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// XML post kinds: the index picks the name (logs, saved copies) and the page.
enum XmlPostKind : int {
  postXml2Quorvane = 0,
  postMetaDummy = 1,
  postPublishDummy = 2,
  postCreateQuorvaneDummy = 3,
  postAddNewProjectDummy = 4,
  postWaitActivate = 5,
  postStoreLink = 6,
};
QString postKindName(int kind);
// "korvendapublish.rez" for kind 2, "xmlimport.rez" for every other kind.
QString postKindScript(int kind);

class CSave;

struct postRecordType {
  postRecordType() = default;
  postRecordType(QByteArray bytes, int kind) : data(std::move(bytes)), kind(kind) {}

  QByteArray data;  // the UTF-8 document
  QString itemCode;
  QString projectCode;
  int kind = 0;
  int status = -1;  // internal status to record for the item once posted; -1 none
  int rejections = 0;  // refusals by Quorvane since the program started

  friend bool operator==(const postRecordType& a, const postRecordType& b) {
    return a.data == b.data && a.itemCode == b.itemCode && a.projectCode == b.projectCode && a.kind == b.kind &&
           a.status == b.status;
  }
};

class QueuedPackages {
 public:
  static constexpr int defaultMaxRejections = 5;

  // `dbFilesFolder` ends with a separator; `writer` is the model's data-file
  // writer (its lock before the queue's, as in the settings save).
  QueuedPackages(CSave& writer, QString dbFilesFolder, int maxRejections = defaultMaxRejections);

  void append(postRecordType record);
  bool empty() const;
  std::size_t size() const;
  std::optional<postRecordType> front() const;
  std::vector<postRecordType> records() const;
  // Removes the front record after it was posted.
  void popFront();
  // Counts a refusal of the front record; after `maxRejections` the record is
  // set aside (written to the rejected file, removed from the queue, logged)
  // and true is returned.
  bool rejectFront(const QString& reason);

  // queudpackages.dat: a missing file reads as no records.
  void load();
  // Deletes the file when the queue is empty; false when it could not be written.
  bool save();
  // What was set aside so far (read from the rejected file).
  std::vector<postRecordType> setAside() const;

  QString path() const { return folder_ + QStringLiteral("queudpackages.dat"); }
  QString rejectedPath() const { return folder_ + QStringLiteral("queudpackages.rejected.dat"); }

 private:
  bool write(const std::deque<postRecordType>& records, const QString& path) const;
  std::deque<postRecordType> read(const QString& path, bool* opened) const;

  CSave& writer_;

  const QString folder_;
  const int maxRejections_;
  mutable std::recursive_mutex mutex_;
  std::deque<postRecordType> queue_;
};
