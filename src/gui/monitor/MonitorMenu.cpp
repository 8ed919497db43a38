/*
 * Decides which context-menu commands a row of the monitor list gets and runs the chosen one, on
 * the selected rows or, with no selection, on the clicked row. The offer depends on the view, the
 * kind of row, the file's published state and whether the scheduler runs; it is worked out again
 * when a command is run, so a stale choice does nothing. Search results hold only texts and are
 * matched back to files in work or wait files before a command acts on them. Files in work are
 * handed to the backend by id, wait files by pointer. Questions, messages and folder choices go
 * through the hooks, and copies report back through a callback.
 */
#include "gui/monitor/MonitorMenu.h"

#include "app/Logs.h"
#include "dialogs/presenters/HelpPages.h"
#include "gui/monitor/MonitorTexts.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Format.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace gui {
namespace {

// The longest selection whose names are spelled out in the delete question: 100 names are still
// listed, 101 become "Delete 101 files?".
constexpr int maxNamedFiles = 100;

}  // namespace

MonitorMenu::MonitorMenu(const MonitorList& list, FrameBackend& backend, Window window)
    : list_(list), backend_(backend), window_(std::move(window)) {}

const char* MonitorMenu::commandText(Command command) {
  switch (command) {
    case commandDelete:
      return "Delete";
    case commandExplore:
      return "Explore fail folder";
    case commandExtract:
      return "Extract from flow";
    case commandReinsert:
      return "Reinsert in flow";
    case commandDescribeError:
      return "Show error description";
    case commandOpen:
      return "Open";
    case commandActivate:
      return "Activate from wait";
  }
  return "";
}

// Both the menu shown and the check in runCommand come from here, so a command can run only where
// it would be offered at that moment.
std::vector<MonitorMenu::Command> MonitorMenu::menuFor(int row) const {
  std::vector<Command> commands = commandsFor(row);
  // Without an error to describe its command goes.
  const auto describe = std::find(commands.begin(), commands.end(), commandDescribeError);
  // An Active file in state fileWaiting with an empty message thus gets five of its six commands.
  // The test for the command comes first because errorOfRow may have to search the files in work.
  if (describe != commands.end() && errorOfRow(row).isEmpty()) commands.erase(describe);
  return commands;
}

// In the Search view a selection from two lists has no common set of commands, so the user gets a
// status line instead of a menu. A negative row passes this test and gets an empty menu from
// menuFor.
std::vector<MonitorMenu::Command> MonitorMenu::offer(int row) {
  if (row >= 0 && list_.view() == viewSearch && searchListOf(row).isEmpty()) {
    hooks_.showStatus(QStringLiteral("All files selected in search window must come from the same list"));
    return {};
  }
  return menuFor(row);
}

std::vector<MonitorMenu::Command> MonitorMenu::commandsFor(int row) const {
  // This range check also covers runCommand: an index outside the list gets no commands, so its
  // unchecked row accesses are not reached.
  if (row < 0 || row >= int(list_.size())) return {};
  const MonitorRow& shown = list_.row(std::size_t(row));
  const bool running = backend_.schedulerRunning();
  if (list_.view() == viewSearch) {
    // The list of the results decides, as its own view would.
    const QString list = searchListOf(row);
    if (list == QLatin1String("Failed")) return {commandDescribeError, commandExtract, commandReinsert, commandExplore, commandOpen};
    if (list == QLatin1String("Waiting")) return running ? std::vector<Command>{} : std::vector{commandDelete, commandExtract, commandOpen};
    if (list != QLatin1String("Active")) return {};
    // Only the clicked result is looked up, so its state decides the menu for the whole selection.
    // A result whose file has left the work since the search matches nothing and gets no menu.
    const std::vector<std::shared_ptr<const FileStatus>> found = filesOfResults({row});
    if (found.empty()) return {};
    const FileStatus& file = *found.front();
    if (file.state == fileDownloadInterrupted || (running && file.fileTemplate)) return {};
    std::vector<Command> commands{commandDelete, commandExtract, commandExplore, commandDescribeError, commandOpen};
    if (file.state == fileWaiting) commands.push_back(commandActivate);
    return commands;
  }
  // The row's kind is not looked at here, so a header row gets these commands too: deleteRows
  // passes it to deleteGroup, and pathOfRow has no path for it.
  if (list_.view() == viewWaiting) {
    if (running) return {};
    return {commandDelete, commandExtract, commandOpen};
  }
  if (list_.view() == viewFailed) {
    if (shown.kind != MonitorRow::Kind::logEntry) return {};
    return {commandDescribeError, commandExtract, commandReinsert, commandExplore, commandOpen};
  }
  if (list_.view() != viewActive) return {};
  if (shown.kind == MonitorRow::Kind::group) return running ? std::vector<Command>{} : std::vector{commandDelete};
  if (shown.kind != MonitorRow::Kind::file) return {};
  // One record is held for all the tests below, so state and fileTemplate belong to the same
  // moment even if the file publishes a new record meanwhile.
  const std::shared_ptr<const FileStatus> file = shown.file->status();
  if (file->state == fileDownloadInterrupted) return {};
  if (running && file->fileTemplate) return {};
  std::vector<Command> commands{commandDelete, commandExtract, commandExplore, commandDescribeError, commandOpen};
  if (file->state == fileWaiting) commands.push_back(commandActivate);
  return commands;
}

void MonitorMenu::runCommand(Command command, int clicked) {
  const std::vector<Command> offered = menuFor(clicked);
  // The row may have changed between showing the menu and the choice, for example from fileWaiting
  // to another state; Activate is then no longer offered and is dropped here.
  if (std::find(offered.begin(), offered.end(), command) == offered.end()) return;
  // The error of the clicked row, whatever list it comes from.
  if (list_.view() == viewSearch && command != commandDescribeError) {
    // Results from these two lists stand for live files and must be matched to them first. A
    // Failed result carries its paths in its own columns and goes on to the switch below.
    const QString list = searchListOf(clicked);
    if (list == QLatin1String("Active") || list == QLatin1String("Waiting")) {
      runOnResults(command, clicked, list);
      return;
    }
  }
  switch (command) {
    case commandDelete:
      deleteRows(clicked);
      return;
    case commandExtract:
      extractRows(clicked);
      return;
    case commandOpen:
      // Opens the clicked row alone, however many are selected.
      if (const QString path = pathOfRow(clicked); !path.isEmpty()) hooks_.openPath(path);
      return;
    case commandDescribeError:
      hooks_.openHelp(dialogs::errorHelpAddress(dialogs::programHelpFolder(), dialogs::errorNumberOf(errorOfRow(clicked))));
      return;
    case commandReinsert:
      reinsertRows(clicked);
      return;
    case commandExplore: {
      const MonitorRow& row = list_.row(std::size_t(clicked));
      // Explore is offered only for log entries and file rows, so a row that is not a log entry
      // has its file set here.
      const QString failFile = row.kind == MonitorRow::Kind::logEntry ? failFileOf(row) : row.file->status()->failFile.path();
      // The fail file's folder; nothing for a bare name.
      if (failFile.contains(QLatin1Char('/'))) hooks_.openPath(QFileInfo(failFile).path());
      return;
    }
    case commandActivate: {
      std::vector<FileId> files;
      for (const int row : selectedRowsOr(clicked)) {
        // The clicked row decided the offer, but the selection may also hold transfers or header
        // rows, which have no file id.
        if (list_.row(std::size_t(row)).kind == MonitorRow::Kind::file) files.push_back(list_.row(std::size_t(row)).file->id());
      }
      backend_.activateFromWait(files);
      return;
    }
  }
}

// A clicked header stands for its whole group and the selection is ignored. Headers and transfers
// that are merely part of a selection are passed over.
void MonitorMenu::deleteRows(int clicked) {
  const MonitorRow& row = list_.row(std::size_t(clicked));
  if (row.kind == MonitorRow::Kind::group) {
    deleteGroup(*static_cast<const monitorRowType*>(row.object));
    return;
  }
  std::vector<FileId> files;
  std::vector<WaitFile*> waiting;
  QStringList names;
  for (const int index : selectedRowsOr(clicked)) {
    const MonitorRow& selected = list_.row(std::size_t(index));
    if (selected.kind == MonitorRow::Kind::file) {
      files.push_back(selected.file->id());
      names << selected.file->status()->name;
    } else if (selected.kind == MonitorRow::Kind::waitFile) {
      waiting.push_back(static_cast<WaitFile*>(selected.object));
      names << waiting.back()->name;
    }
  }
  // With no file or wait file in the selection the names are empty, and this returns without
  // asking.
  if (!confirmDelete(names)) return;
  backend_.deleteFilesInWork(files);
  // At once: the removals the files post find their rows gone.
  for (const FileId file : files) window_.removeFileRows(file);
  backend_.deleteWaitingFiles(waiting);
  // File rows were taken out singly above; wait-file rows are renewed by one rebuild.
  if (!waiting.empty()) window_.rebuild();
}

bool MonitorMenu::confirmDelete(const QStringList& names) {
  if (names.isEmpty()) return false;
  // Two names give "Delete a.txt,b.txt?".
  const QString question = names.size() > maxNamedFiles
                               ? platform::formatText("Delete %i files?", int(names.size()))
                               : QStringLiteral("Delete ") + names.join(QLatin1Char(',')) + QLatin1Char('?');
  return hooks_.askYesNo(question);
}

// The list named in column 7 when all chosen results share it, otherwise empty: "Active" and
// "Active" give "Active", "Active" and "Failed" give an empty text, for which commandsFor offers
// nothing.
QString MonitorMenu::searchListOf(int clicked) const {
  QString list;
  for (const int row : selectedRowsOr(clicked)) {
    const QString& from = list_.row(std::size_t(row)).columns[7];
    if (!list.isNull() && from != list) return {};
    list = from;
  }
  return list;
}

// The files follow the order of the rows, but a row without a match is left out, so the result can
// be shorter and its indexes need not agree with those of `rows`.
std::vector<std::shared_ptr<const FileStatus>> MonitorMenu::filesOfResults(const std::vector<int>& rows) const {
  std::vector<std::shared_ptr<const FileStatus>> found;
  ActiveFiles* files = backend_.filesInWork();
  if (!files) return found;
  std::vector<std::shared_ptr<const FileStatus>> statuses;
  {
    // Only the pointers to the records are gathered under the lock; the comparing and the
    // formatting of times happen after it is released.
    const ActiveFilesLock lock = files->lock();
    statuses.reserve(files->size());
    for (const auto& file : files->records()) statuses.push_back(file->status());
  }
  for (const int row : rows) {
    const MonitorRow& result = list_.row(std::size_t(row));
    for (const auto& status : statuses) {
      // A result keeps no id, so name, folder and the creation time as shown must all agree. The
      // time text comes last and is made only where the other two match.
      if (status->name == result.columns[2] && status->folder == result.columns[3] &&
          monitorTimeText(status->created) == result.columns[0]) {
        found.push_back(status);
        break;
      }
    }
  }
  return found;
}

// Takes no lock itself: the caller must hold the wait list's mutex during the call and while it
// uses the returned pointers, as runOnResults does.
std::vector<WaitFile*> MonitorMenu::waitFilesOfResults(const std::vector<int>& rows) const {
  std::vector<WaitFile*> found;
  waitFilesType* waiting = backend_.waitingFiles();
  if (!waiting) return found;
  for (const int row : rows) {
    const MonitorRow& result = list_.row(std::size_t(row));
    for (WaitFile* entry : waiting->entries()) {
      if (entry->name == result.columns[2] && entry->folder == result.columns[3] &&
          waitTimeText(entry->time) == result.columns[0]) {
        found.push_back(entry);
        break;
      }
    }
  }
  return found;
}

// Open and Explore act on the clicked result only, the other commands on the whole selection.
void MonitorMenu::runOnResults(Command command, int clicked, const QString& list) {
  const std::vector<int> rows = selectedRowsOr(clicked);
  const std::vector<int> clickedOnly{clicked};
  std::vector<std::pair<QString, QString>> sources;  // path and name of each
  if (list == QLatin1String("Active")) {
    // The commands find the files again by id: one that went meanwhile is left out.
    const std::vector<std::shared_ptr<const FileStatus>> found =
        filesOfResults(command == commandOpen || command == commandExplore ? clickedOnly : rows);
    if (found.empty()) return;
    QStringList names;
    std::vector<FileId> ids;
    for (const auto& file : found) {
      names << file->name;
      ids.push_back(file->id);
      // The bytes come from the temporary file, while the copy gets the file's own name.
      sources.emplace_back(file->tempName, file->name);
    }
    switch (command) {
      case commandDelete:
        if (confirmDelete(names)) backend_.deleteFilesInWork(ids);
        break;
      case commandActivate:
        backend_.activateFromWait(ids);
        break;
      case commandOpen:
        hooks_.openPath(found.front()->tempName);
        break;
      case commandExplore:
        if (found.front()->failFile.path().contains(QLatin1Char('/'))) hooks_.openPath(QFileInfo(found.front()->failFile).path());
        break;
      default:
        break;
    }
  } else {
    waitFilesType* waiting = backend_.waitingFiles();
    if (!waiting) return;
    // The entries found are raw pointers into the wait list, so the lock is taken before the
    // lookup and spans their use in this branch.
    const std::lock_guard lock(waiting->mutex());
    const std::vector<WaitFile*> found = waitFilesOfResults(command == commandOpen ? clickedOnly : rows);
    if (found.empty()) return;
    QStringList names;
    for (const WaitFile* entry : found) {
      names << entry->name;
      sources.emplace_back(entry->getBackupPath(), entry->name);
    }
    if (command == commandDelete && confirmDelete(names)) backend_.deleteWaitingFiles(found);
    if (command == commandOpen) hooks_.openPath(found.front()->getBackupPath());
  }
  // The copies are made after the lock.
  if (command == commandExtract) copyToChosenFolder(sources);
}

void MonitorMenu::deleteGroup(const monitorRowType& group) {
  if (!hooks_.askYesNo(QStringLiteral("Delete all files with this Project Code?"))) return;
  // A copy, so the code stays valid if the group goes while the deletions run.
  const QString code = group.code;
  if (waitFilesType* waiting = backend_.waitingFiles()) {
    std::vector<WaitFile*> entries;
    {
      const std::lock_guard lock(waiting->mutex());
      // The backend's list is searched, not the rows: files of a collapsed group have no rows and
      // are deleted as well. The entries are gathered under the mutex and handed over after its
      // release.
      for (WaitFile* entry : waiting->entries()) {
        if (entry->projectCode.compare(code, Qt::CaseInsensitive) == 0) entries.push_back(entry);
      }
    }
    debugLog("MonitorMenu::OnItemRClick deleteting all waiting files with pc %s", code);
    backend_.deleteWaitingFiles(entries);
  }
  if (ActiveFiles* files = backend_.filesInWork()) {
    std::vector<std::shared_ptr<const FileStatus>> statuses;
    {
      const ActiveFilesLock lock = files->lock();
      statuses.reserve(files->size());
      for (const auto& file : files->records()) statuses.push_back(file->status());
    }
    std::vector<FileId> doomed;
    for (const auto& status : statuses) {
      // Interrupted downloads stay, just as the menu offers nothing for them singly. Codes
      // differing only in case count as one, so "ab1" also takes "AB1".
      if (status->state != fileDownloadInterrupted && status->projectCode.compare(code, Qt::CaseInsensitive) == 0) {
        doomed.push_back(status->id);
      }
    }
    debugLog("MonitorMenu::OnItemRClick deleteting all active files with pc %s", code);
    backend_.deleteFilesInWork(doomed);
  }
  window_.rebuild();
}

QString MonitorMenu::pathOfRow(int row) const {
  if (row < 0 || row >= int(list_.size())) return {};
  const MonitorRow& shown = list_.row(std::size_t(row));
  if (shown.kind == MonitorRow::Kind::file) return shown.file->status()->tempName.path();
  if (shown.kind == MonitorRow::Kind::waitFile) return static_cast<const WaitFile*>(shown.object)->getBackupPath();
  // A failed line's fail file.
  if (shown.kind == MonitorRow::Kind::logEntry) return failFileOf(shown);
  // Transfers and header rows have no path; callers take the empty text as nothing to open or
  // copy.
  return {};
}

// An empty result means there is nothing to describe, and menuFor then drops the command. The
// message of a file with fileTemplate set is not reported as an error.
QString MonitorMenu::errorOfRow(int row) const {
  if (row < 0 || row >= int(list_.size())) return {};
  const MonitorRow& shown = list_.row(std::size_t(row));
  if (list_.view() == viewSearch) {
    // A search shows a failed line's reason as "Action"; a result of the
    // files in work is that file's.
    if (shown.columns[7] == QLatin1String("Failed")) return shown.columns[4];
    if (shown.columns[7] != QLatin1String("Active")) return {};
    const std::vector<std::shared_ptr<const FileStatus>> found = filesOfResults({row});
    return !found.empty() && !found.front()->fileTemplate ? found.front()->message : QString();
  }
  if (shown.kind == MonitorRow::Kind::logEntry) return list_.view() == viewFailed ? shown.columns[5] : QString();
  if (shown.kind != MonitorRow::Kind::file) return {};
  const std::shared_ptr<const FileStatus> file = shown.file->status();
  return file->fileTemplate ? QString() : file->message;
}

// The reference points into the row's own columns and is good only as long as the row lives.
const QString& MonitorMenu::failFileOf(const MonitorRow& line) const {
  // A search shows a failed line's reason before its fail file, as "Action"
  // and "Destination".
  return line.columns[list_.view() == viewSearch ? 5 : 4];
}

// Unlike pathOfRow this does not check the range, so the index must be a row of the list.
QString MonitorMenu::nameOfRow(int row) const {
  const MonitorRow& shown = list_.row(std::size_t(row));
  switch (shown.kind) {
    case MonitorRow::Kind::file:
      return shown.file->status()->name;
    case MonitorRow::Kind::waitFile:
      return static_cast<const WaitFile*>(shown.object)->name;
    case MonitorRow::Kind::logEntry:
      return shown.columns[2];
    default:
      return {};
  }
}

void MonitorMenu::reinsertRows(int clicked) {
  std::vector<FileCopy> moves;
  for (const int row : selectedRowsOr(clicked)) {
    const MonitorRow& shown = list_.row(std::size_t(row));
    if (shown.kind != MonitorRow::Kind::logEntry) continue;
    // Column 3 is the folder and column 2 the name the file returns to: "/in/a" and "x.txt" give
    // "/in/a/x.txt". The first flag is true here and false in copyToChosenFolder, which copies.
    moves.push_back({failFileOf(shown), QDir(shown.columns[3]).filePath(shown.columns[2]), true, true});
  }
  // The callback reaches the hooks through `this`, so the menu must still exist when the report
  // comes.
  copies_.copy(std::move(moves), [this](const FileCopyReport& moved) {
    hooks_.showStatus(moved.arrived == 0 ? QStringLiteral("No files moved")
                                         : platform::formatText("%u files moved", moved.arrived));
    // Independent of the count: two arrived and one error show "2 files moved" and then the error
    // as a message.
    if (!moved.errors.isEmpty()) hooks_.message(moved.errors.join(u'\n'));
  });
}

void MonitorMenu::extractRows(int clicked) {
  // The paths as the files published them last.
  std::vector<std::pair<QString, QString>> sources;
  // Rows without a path are added too, with an empty source, and copyToChosenFolder leaves them
  // out.
  for (const int row : selectedRowsOr(clicked)) sources.emplace_back(pathOfRow(row), nameOfRow(row));
  copyToChosenFolder(sources);
}

void MonitorMenu::copyToChosenFolder(const std::vector<std::pair<QString, QString>>& sources) {
  const QString folder = hooks_.chooseFolder(QStringLiteral("Copy selected files to folder"));
  // Without a folder nothing is copied and no status is shown.
  if (folder.isEmpty()) return;
  std::vector<FileCopy> copies;
  for (const auto& [source, name] : sources) {
    if (!source.isEmpty()) copies.push_back({source, QDir(folder).filePath(name), false, true});
  }
  copies_.copy(std::move(copies), [this](const FileCopyReport& copied) {
    hooks_.showStatus(copied.arrived == 0 ? QStringLiteral("No files copied")
                                          : platform::formatText("%u files copied", copied.arrived));
    if (!copied.errors.isEmpty()) hooks_.message(copied.errors.join(u'\n'));
  });
}

// The selection in ascending order, so files are handled from top to bottom. The clicked row
// counts only when nothing is selected; it is not added to a selection that lacks it. With
// neither, the result is empty.
std::vector<int> MonitorMenu::selectedRowsOr(int clicked) const {
  std::vector<int> rows = window_.selectedRows ? window_.selectedRows() : std::vector<int>{};
  std::sort(rows.begin(), rows.end());
  if (rows.empty() && clicked >= 0) rows.push_back(clicked);
  return rows;
}

}  // namespace gui
