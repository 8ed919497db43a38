// The row menu of the monitor list and its commands: which commands a row
// offers (by its view, its kind and whether processing runs) and what each
// does to the files in work, the wait list and the failed log's fail files.
// Search results are found again in the lists they came from. Copies and
// moves go to the copy worker. No widget: the window gives the selected
// rows, shows the menu and rebuilds its rows when asked; the operator and
// the desktop are reached through the hooks. GUI thread only.
#pragma once

#include "gui/monitor/MonitorList.h"
#include "gui/shared/FileCopies.h"
#include "gui/shared/FrameBackend.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct FileStatus;
struct WaitFile;

namespace gui {

class MonitorMenu {
 public:
  // The row menu's commands.
  enum Command : int {
    commandDelete = 32842,
    commandExplore = 32906,
    commandExtract = 32914,
    commandReinsert = 32917,
    commandDescribeError = 32908,
    commandOpen = 32923,
    commandActivate = 32949,
  };

  // What the commands ask of the operator and the desktop; tests replace them.
  struct Hooks {
    std::function<bool(const QString& question)> askYesNo;
    std::function<QString(const QString& title)> chooseFolder;  // empty: cancelled
    std::function<void(const QString& path)> openPath;
    std::function<void(const QString& text)> showStatus;
    std::function<QString(const QString& title)> askText;  // empty: cancelled
    std::function<void(const QString& text)> message;
    // A help page's address (with its anchor) in the desktop's browser.
    std::function<void(const QString& address)> openHelp;
  };

  // What the commands need of the list's window.
  struct Window {
    std::function<std::vector<int>()> selectedRows;
    // A deleted file's rows go at once: the removals the file posts find them gone.
    std::function<void(FileId file)> removeFileRows;
    // The shown view is built again.
    std::function<void()> rebuild;
  };

  MonitorMenu(const MonitorList& list, FrameBackend& backend, Window window);

  // The menu's text of a command.
  static const char* commandText(Command command);
  // The commands the row menu offers for `row` (empty: no menu).
  std::vector<Command> menuFor(int row) const;
  // The commands of the menu opened at `row`: none for search results of
  // several lists, and the operator is told why.
  std::vector<Command> offer(int row);
  // Runs a command on the selected rows (`clicked` decides, as the menu did).
  void runCommand(Command command, int clicked);
  // The list the selected search results come from ("Active", "Finished",
  // "Failed", "Waiting"); empty when they come from several.
  QString searchListOf(int clicked) const;

  Hooks& hooks() { return hooks_; }
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  FileCopies& fileCopies() { return copies_; }

 private:
  std::vector<int> selectedRowsOr(int clicked) const;
  // The error text "Show error description" describes: a failed line's
  // reason, the message of a file in work without template; empty: none.
  QString errorOfRow(int row) const;
  // The commands of the row's list, before "Show error description" is
  // dropped for want of an error.
  std::vector<Command> commandsFor(int row) const;
  // The files in work and wait files that search results stand for (the
  // results hold copies of their texts), found again by time, name and
  // folder: the files by what they published last, the wait files under
  // the wait list's lock, which the caller holds.
  std::vector<std::shared_ptr<const FileStatus>> filesOfResults(const std::vector<int>& rows) const;
  std::vector<WaitFile*> waitFilesOfResults(const std::vector<int>& rows) const;
  // The commands on search results of the files in work or the wait list.
  void runOnResults(Command command, int clicked, const QString& list);
  bool confirmDelete(const QStringList& names);
  void copyToChosenFolder(const std::vector<std::pair<QString, QString>>& sources);
  void deleteRows(int clicked);
  void deleteGroup(const monitorRowType& group);
  // Copies (extract) or moves (re-insert into each entry's own folder) the
  // rows' files on the copy worker; the status and the reasons follow.
  void extractRows(int clicked);
  void reinsertRows(int clicked);
  QString nameOfRow(int row) const;
  // The fail file of a failed log line.
  const QString& failFileOf(const MonitorRow& line) const;
  QString pathOfRow(int row) const;

  const MonitorList& list_;
  FrameBackend& backend_;
  Window window_;
  Hooks hooks_;
  // Last: stopped before what its reports reach goes.
  FileCopies copies_;
};

}  // namespace gui
