// The operator's own file copies (files dropped on a folder box, files taken
// out of the monitor list or put back into their hot folder) run here
// through the copy engine on a worker, so a slow disc or a stalled network
// share never stops the window. The copies of one command go in order, the
// commands one after another; each command hears how many files arrived
// and why the others did not. Made and used on the GUI thread; destroying
// the queue stops the copy in progress (its hidden temporary file goes) and
// drops the commands still waiting.
#pragma once

#include "dialogs/workers/SerialWorker.h"
#include "engine/copy/CopyEngine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace gui {

struct FileCopy {
  QString source;
  QString target;
  // Renamed when it can be, else copied and the source removed after.
  bool move = false;
  // A source that is gone is passed over without a word (a row of the
  // monitor whose file left meanwhile); asked on the worker, as the source
  // may lie on a stalled share.
  bool onlyWhenPresent = false;
};

struct FileCopyReport {
  unsigned arrived = 0;
  // The message of every file that did not arrive, in order.
  QStringList errors;
};

class FileCopies {
 public:
  using Finished = std::function<void(const FileCopyReport&)>;
  // One copy; throws CWException. The copy engine's unless a test holds it.
  using Copier = std::function<void(const copyengine::CopyRequest&, const copyengine::CopyControl&)>;

  FileCopies();
  FileCopies(const FileCopies&) = delete;
  FileCopies& operator=(const FileCopies&) = delete;

  // Copies `files` after the commands before it; `finished` hears the report
  // on this thread.
  void copy(std::vector<FileCopy> files, Finished finished);
  // A command is copying or waiting.
  bool busy() const { return commands_.busy(); }
  void setCopier(Copier copier) { copier_ = std::move(copier); }

 private:
  Copier copier_;
  dialogs::SerialWorker<FileCopyReport> commands_;  // last: stopped before the rest goes
};

// The copies of one command on the worker: never replacing a file at the
// target, written under a hidden name and renamed, so the folder's scan
// never takes a half-copied file. A stop request ends it between blocks.
FileCopyReport runFileCopies(const std::vector<FileCopy>& files, const FileCopies::Copier& copier,
                             const dialogs::DialogWork& work);

}  // namespace gui
