// The record of files moved from hot folders into the temporary folder since
// files.xml was last written. Intake moves a file out of its hot folder long
// before the periodic save lists it in files.xml; after a hard kill the
// journal is the only trace of where such a file came from, so the next start
// puts it back into its hot folder and takes it in again.
//
// Each move is appended (one write, before the rename) to "intake.journal" in
// the DB files folder. The journal stays open between moves; a write is in
// the kernel's cache when it returns, which a hard kill of the process does
// not lose (no sync: a power loss was never covered). When the files in work are saved, the journal so far
// becomes "intake.journal.old" (under the active-files lock, so the saved list
// and the rotation see the same files) and is deleted once files.xml is
// written.
#pragma once

#include "platform/UniqueFd.h"

#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace intake {

class TempFolder;

class IntakeJournal {
 public:
  struct Entry {
    QString tempName;
    QString source;
  };

  // `names` numbers the free names of put-back files.
  explicit IntakeJournal(TempFolder& names) : names_(names) {}
  ~IntakeJournal();
  IntakeJournal(const IntakeJournal&) = delete;
  IntakeJournal& operator=(const IntakeJournal&) = delete;

  // Starts journaling into `dbFolder` (empty: journaling off, for tests).
  void setFolder(const QString& dbFolder);
  // Appends the move of `source` to `tempName`; written through to the file
  // system before it returns.
  void record(const QString& tempName, const QString& source);
  // The moved file `tempName` is not in the files in work yet (its fonts are
  // being extracted): its entry outlives checkpoints until it is released,
  // so that a stop or a kill meanwhile puts it back at the next start.
  void hold(const QString& tempName, const QString& source);
  // The held file is in the files in work now.
  void release(const QString& tempName);
  // The files in work are about to be written: the entries so far move to the
  // old journal (added to it when the last write of files.xml failed); the
  // held ones start the new journal.
  void checkpoint();
  // files.xml now lists every file the old journal names.
  void checkpointWritten();

  // Every entry of both journals, oldest first.
  std::vector<Entry> entries() const;
  // Start-up, after files.xml was read: every journaled file still in the
  // temporary folder that `inWork` does not know goes back to its hot folder
  // (under a free name when the name is taken). `inWork` is asked with the
  // name cleaned. Entries naming anything but a regular file directly in a
  // sub folder of the temporary folder's base, or a source that is no
  // absolute file path, are logged and dropped. Then both journals are
  // emptied. Returns the number of files put back.
  int recover(const std::function<bool(const QString& tempName)>& inWork);

 private:
  QString path() const;
  QString oldPath() const;

  TempFolder& names_;
  mutable std::mutex mutex_;  // guards folder_ and open_
  QString folder_;
  platform::UniqueFd open_;  // the journal, open for appending while moves come in
  std::map<QString, QString> held_;  // temporary name -> source
};

}  // namespace intake
