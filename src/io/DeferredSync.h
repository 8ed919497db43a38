// Many files written one after the other into one folder (the pages of a
// split) are made durable together at the end instead of one flush per file:
// while a DeferredSync lives on a thread, the safe writer commits files of
// that folder without flushing each and records them here, and sync() starts
// the writing of all those files, then flushes them (several at once, so the
// file system commits them together) and the folder's entry list. Only our own outputs are flushed:
// a neighbour's dirty data on the same file system never delays the job.
// Call sync() before the source they were made from is released; until then
// a crash leaves that source to start over.
#pragma once

#include <QString>
#include <QStringList>

namespace io {

class DeferredSync {
 public:
  explicit DeferredSync(const QString& folder);
  ~DeferredSync();
  DeferredSync(const DeferredSync&) = delete;
  DeferredSync& operator=(const DeferredSync&) = delete;

  // Flushes the recorded files' data, then the folder; false with errno set
  // on the first failure.
  bool sync();

  // The files waiting for sync(), in the order they were committed.
  const QStringList& pending() const { return files_; }

 private:
  friend bool deferSyncOf(const QString& target);
  QString folder_;
  QStringList files_;
  DeferredSync* outer_;
};

// Whether this thread defers the flush of `target` (a file about to be
// committed into the innermost DeferredSync's folder); when it does, the file
// is recorded for that DeferredSync's sync().
bool deferSyncOf(const QString& target);

}  // namespace io
