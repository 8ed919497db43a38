// Many files written one after the other into one folder (the pages of a
// split) are made durable by one sync of the folder's file system at the
// end instead of one flush per file: while a DeferredSync lives on a thread,
// the safe writer commits files of that folder without flushing each, and
// sync() flushes them all at once. Call it before the source they were made
// from is released; until then a crash leaves that source to start over.
#pragma once

#include <QString>

namespace io {

class DeferredSync {
 public:
  explicit DeferredSync(const QString& folder);
  ~DeferredSync();
  DeferredSync(const DeferredSync&) = delete;
  DeferredSync& operator=(const DeferredSync&) = delete;

  // Flushes the folder's file system; false with errno set on failure.
  bool sync();

 private:
  QString folder_;
  const QString* outer_;
};

// Whether this thread defers the flush of a file committed into `folder`.
bool syncDeferredFor(const QString& folder);

}  // namespace io
