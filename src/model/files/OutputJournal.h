// The jobs of actions that deliver several files for one file in work (the
// pages of a split, the files of an archive, rendered pages), so that each
// is delivered exactly once across a hard kill. A job's files are staged
// hidden beside their targets (io/StagedFiles.h) and renamed after one record:
//  - "staged": the targets, written before the first file; a kill then
//    leaves hidden files only, which the next start removes, and the job is
//    done again from its source;
//  - "committing": every (hidden file, target) pair, written before the
//    first rename; the next start finishes the renames and removes the
//    source as the job would have;
//  - "done": the job is finished; the file in work it was made for goes on
//    with its next action after a start, not with this one again. The record
//    stays until files.xml has been written without the file at that action.
// One file ("outputs.journal" in the DB files folder), owner-only, written
// whole through the safe writer at every change; every worker's jobs share it.
#pragma once

#include "io/StagedFiles.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

class OutputJournal {
 public:
  // A finished job: the temporary file it was made for and its action index.
  struct Finished {
    QString source;
    int action = 0;
  };

  // Loads the journal `path` (empty: journaling off, for tests).
  void setFile(const QString& path);

  void staging(const QString& source, int action, const QStringList& targets, bool removeSource);
  void committing(const QString& source, int action, const std::vector<io::StagedMove>& moves, bool removeSource);
  void finished(const QString& source, int action);
  // The job stopped before its commit record; its hidden files are gone.
  void forget(const QString& source);

  // Start-up: staged jobs are undone, committing ones finished. Only hidden
  // files beside their targets are renamed, and only sources below
  // `tempBase` removed: a damaged journal moves nothing else. Returns the
  // finished jobs.
  std::vector<Finished> recover(const QString& tempBase);

  // files.xml is being written (under the active-files lock): the finished
  // jobs whose file is no longer at that action (`stillAt` says) go once it
  // is written.
  void checkpoint(const std::function<bool(const QString& source, int action)>& stillAt);
  void checkpointWritten();

  // The text of a journal read back (the fuzz target's entry point).
  static std::size_t parsedEntries(const QByteArray& content);

 private:
  enum class State { staged, committing, done };
  struct Entry {
    State state = State::staged;
    int action = 0;
    bool removeSource = false;
    QStringList targets;                 // staged
    std::vector<io::StagedMove> moves;   // committing
    bool released = false;               // done, and written out of files.xml
  };
  using Entries = std::map<QString, Entry>;

  static Entries parse(const QByteArray& content);
  void save() const;

  mutable std::mutex mutex_;
  QString path_;
  Entries entries_;
};

// One job of an action, from its staged record to its done record; a job
// that goes before its commit (a stop, an error) is forgotten, and its
// staged files go with their StagedFiles.
class OutputJob {
 public:
  // `journal` may be null (no journaling).
  OutputJob(OutputJournal* journal, QString source, int action, bool removeSource);
  ~OutputJob();
  OutputJob(const OutputJob&) = delete;
  OutputJob& operator=(const OutputJob&) = delete;

  // Records the targets; call before the first file is staged.
  void stage(const QStringList& targets);
  // Records the moves, renames the staged files into place, removes the
  // source when the job does, and records the job done. The names that could
  // not be renamed (errno tells why of the last).
  QStringList commit(io::StagedFiles& files);
  // Whether the source could not be removed after the commit.
  bool sourceKept() const { return sourceKept_; }

 private:
  OutputJournal* journal_;
  QString source_;
  int action_;
  bool removeSource_;
  bool open_ = false;
  bool sourceKept_ = false;
};
