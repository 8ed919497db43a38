// The record of FTP transfers under way, kept on disk so that a start after a
// hard kill knows what the last run left half done: the downloads' partial
// files in the temporary folder and the uploads that may stand, whole or cut,
// on a server. Each transfer is one record (an identity and a few fields);
// `begin` appends its line before the transfer starts and `end` a line when
// it is through. A write that returned is in the kernel's cache, which a kill
// of the process does not lose (as with the intake journal, nothing is synced).
//
// At start `open` reads the file, hands every record to the caller, which
// says whether it is still needed, and writes the file anew with those only,
// so the journal never grows beyond the transfers that matter.
#pragma once

#include "platform/UniqueFd.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <optional>

class TransferJournal {
 public:
  struct Record {
    QStringList fields;
    qint64 begun = 0;  // seconds since 1970
    qint64 ended = 0;  // 0 while the transfer is under way
    bool lastRun = false;  // read by `open`: a record of the run before
  };

  TransferJournal() = default;
  ~TransferJournal();
  TransferJournal(const TransferJournal&) = delete;
  TransferJournal& operator=(const TransferJournal&) = delete;

  // Reads `path` (empty: journaling off, for tests); `keep` decides for each
  // record of the last run whether it stays. The file is then written anew.
  void open(const QString& path, const std::function<bool(const QString& id, const Record&)>& keep);
  void begin(const QString& id, const QStringList& fields);
  void end(const QString& id);
  // Drops the record (with a line, so a restart forgets it too).
  void forget(const QString& id);
  std::optional<Record> find(const QString& id) const;
  // The ids of the records whose transfer went through.
  QStringList finished() const;

 private:
  void append(const QByteArray& line);

  mutable std::mutex mutex_;
  QString path_;
  platform::UniqueFd file_;
  std::map<QString, Record> records_;
};
