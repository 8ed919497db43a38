/*
 * Edits a prefix list on a working copy and hands it back on OK, optionally keeping it in step
 * with a list file. The rows being edited live in `entries_`, while `work_` does the loading,
 * saving and matching, so the rows are put into `work_` before each of these and copied back after
 * a successful load. File access goes through a worker with a wait window. When the dialog opens,
 * the file name and list text are remembered, and OK compares against them to decide whether the
 * file must be written.
 */
#include "dialogs/prefixes/CPrefixListDlg.h"

#include "actions/ActionNode.h"
#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/prefixes/CPrefixPropertiesDlg.h"
#include "dialogs/prefixes/PrefixMoves.h"
#include "dialogs/prefixes/PrefixTargets.h"
#include "dialogs/presenters/Prompts.h"
#include "model/files/File.h"

#include <QFileInfo>

namespace dialogs {

using actions::prefixStruct;

namespace {
const QString listFilter = QStringLiteral("Prefix List (*.lst)");

// The check ignores case: "a.LST" stays, "a" becomes "a.lst" and "a.txt" becomes "a.txt.lst".
QString withListExtension(QString path) {
  if (!path.endsWith(QLatin1String(".lst"), Qt::CaseInsensitive)) path += QLatin1String(".lst");
  return path;
}
}  // namespace

CPrefixListDlg::CPrefixListDlg(actions::ActionNode& action, actions::prefixListType& list, const QStringList* allowed,
                               bool onlyList, SubDialogs& dialogs)
    : CToolTipDlg(dialogIdPrefixList, true, QStringLiteral("Prefix"),
                  {{0, ControlKind::group, QStringLiteral("Prefixes")},
                   {entryList, ControlKind::list, {}},
                   {newButton, ControlKind::button, QStringLiteral("New")},
                   {editButton, ControlKind::button, QStringLiteral("Edit")},
                   {deleteButton, ControlKind::button, QStringLiteral("Delete")},
                   {upButton, ControlKind::button, QStringLiteral("Move Up")},
                   {downButton, ControlKind::button, QStringLiteral("Move Down")},
                   {0, ControlKind::group, QStringLiteral("Test")},
                   {testName, ControlKind::edit, QStringLiteral("Test filename")},
                   {testButton, ControlKind::button, QStringLiteral("Test")},
                   {outputName, ControlKind::edit, QStringLiteral("Output filename")},
                   {matchingPrefix, ControlKind::edit, QStringLiteral("Matching prefix")},
                   {matchOutput, ControlKind::edit, QStringLiteral("Output")},
                   {0, ControlKind::group, QStringLiteral("Synchronize list")},
                   {synchronizeCheck, ControlKind::check, QStringLiteral("Enable")},
                   {synchronizeFile, ControlKind::edit, QStringLiteral("Filename")},
                   {synchronizeBrowse, ControlKind::button, QStringLiteral("Browse")},
                   {0, ControlKind::group, QStringLiteral("Default target")},
                   {useDefaultCheck, ControlKind::check, QStringLiteral("Use")},
                   {defaultTargetButton, ControlKind::button, prefixKindCaption(list.entryType)},
                   {defaultTarget, ControlKind::label, {}},
                   {allowedCombo, ControlKind::combo, {}},
                   {loadButton, ControlKind::button, QStringLiteral("Load List")},
                   {saveButton, ControlKind::button, QStringLiteral("Save List")}}),
      action_(action), list_(list), allowed_(allowed), onlyList_(onlyList), dialogs_(dialogs), work_(list.entryType) {
  // Changes go to this copy, so leaving without OK keeps the caller's `list_` as it was.
  work_.copy(list_);
  entries_ = *work_.entries();
  setFocusControl(entryList);
}

// Puts the current rows into `work_` first; without that the text would describe an older state of
// the list.
QByteArray CPrefixListDlg::listText() {
  work_.setEntries(entries_);
  return work_.listText();
}

void CPrefixListDlg::onInit() {
  for (const int id : {outputName, matchingPrefix, matchOutput}) setEnabled(id, false);
  setChecked(synchronizeCheck, work_.synchronizeList);
  syncName_ = work_.listFile;
  if (work_.synchronizeList) {
    // A synchronized list takes its rows from the file, replacing those that came with the record.
    // If the load fails, the record's rows stay on screen.
    if (onWorker([this] { return work_.loadList(); })) {
      entries_ = *work_.entries();
    } else {
      syncUnread_ = true;
      dialogs_.prompts().message(
          QStringLiteral("Could not load prefix list - you will be asked before the file is overwritten"));
    }
  }
  // Taken after the load, so rows that just came from the file do not count as a change when OK
  // compares them.
  syncText_ = listText();
  setText(synchronizeFile, work_.listFile);
  setChecked(useDefaultCheck, work_.useDefaultPrefix);
  if (allowed_) {
    setShown(defaultTarget, false);
    setShown(defaultTargetButton, false);
    control(allowedCombo).items = *allowed_;
    // A stored target that is not among the allowed ones gives -1 from indexOf, which is raised to
    // 0, the first choice.
    control(allowedCombo).current = std::max(0, int(allowed_->indexOf(work_.defaultEntry.text)));
  } else {
    setShown(allowedCombo, false);
    setText(defaultTarget, prefixTargetText(action_, work_.defaultEntry));
  }
  fillList();
}

// Runs one file step under the wait window and gives true only if the step reported back and
// itself succeeded. Callers therefore treat a wait that ended without a report like a failed step.
bool CPrefixListDlg::onWorker(const std::function<bool()>& step) {
  // Written by the work before it reports; read only after the report.
  bool done = false;
  const std::optional<QString> report = runWaitWhenSlow(
      QStringLiteral("Prefix"), QStringLiteral("Waiting for the prefix list file"),
      [&done, &step](const DialogWork&) {
        done = step();
        return QString();
      },
      [this](CWaitDlg& wait) { dialogs_.run(wait); });
  // What counts is that a report exists, not its text, which is always empty here.
  return report && done;
}

void CPrefixListDlg::fillList() {
  ControlState& list = control(entryList);
  const int keep = list.current;
  list.items.clear();
  for (const prefixStruct& entry : entries_) {
    list.items << QStringLiteral("%1  :  %2").arg(entry.prefix, prefixTargetText(action_, entry));
  }
  // Keeps the row number across the refill. Deleting row 2 of three rows leaves two, so the
  // selection moves to row 1; an emptied list gives -1, and no selection stays -1.
  list.current = keep < list.items.size() ? keep : int(list.items.size()) - 1;
  requestPush();
}

void CPrefixListDlg::updateRules() {
  // Synchronizing cannot be switched on or off for a list of folder entries.
  setEnabled(synchronizeCheck, work_.entryType != actions::prefixEntryFolder);
  setEnabled(synchronizeFile, checked(synchronizeCheck));
  setEnabled(synchronizeBrowse, checked(synchronizeCheck));
  setEnabled(defaultTarget, checked(useDefaultCheck));
  setEnabled(defaultTargetButton, checked(useDefaultCheck));
}

// `entries_` is replaced only after a successful load, so on failure the rows shown stay. They are
// put into `work_` again before its next use.
void CPrefixListDlg::load(const QString& path) {
  work_.setEntries(entries_);
  if (!onWorker([this, &path] { return work_.loadList(path); })) {
    dialogs_.prompts().message(QStringLiteral("Could not load list"));
    return;
  }
  entries_ = *work_.entries();
  fillList();
}

// Matches the typed name against the rows as they stand now, including edits not yet confirmed
// with OK.
void CPrefixListDlg::test() {
  work_.setEntries(entries_);
  File file;
  const QString typed = text(testName);
  file.name = typed;
  file.tempName = typed;
  // Starts as the typed name and is handed to findMatch by pointer; whatever it holds after a
  // match is shown as the output filename.
  QString name = typed;
  const std::optional<prefixStruct> match = work_.findMatch(file, &name, false, nullptr);
  if (!match) {
    // Clears the output fields so that an earlier match does not stay beside the "No matching
    // prefix" text.
    setText(outputName, {});
    setText(matchingPrefix, QStringLiteral("No matching prefix"));
    setText(matchOutput, {});
    return;
  }
  setText(outputName, name);
  setText(matchingPrefix, match->prefix);
  setText(matchOutput, prefixTargetText(action_, *match));
}

// Takes the first dropped path without its folder; `paths` must hold at least one.
void CPrefixListDlg::onDropFiles(const QStringList& paths) { setText(testName, QFileInfo(paths.front()).fileName()); }

void CPrefixListDlg::onCommand(int id) {
  ControlState& list = control(entryList);
  const int row = list.current;
  // A row of -1 or one past the end makes Edit, Delete and the moves do nothing.
  const bool selected = row >= 0 && std::size_t(row) < entries_.size();
  if (id == newButton || (id == editButton && selected)) {
    work_.setEntries(entries_);
    // For Edit the dialog gets a pointer into `entries_`, so the vector must not grow or be
    // reordered while it runs. A new entry is appended only after it has closed.
    CPrefixPropertiesDlg entry(action_, work_, id == editButton ? &entries_[std::size_t(row)] : nullptr, allowed_,
                               onlyList_, dialogs_);
    if (dialogs_.run(entry) != IDOK) return;
    if (entry.created()) {
      entries_.push_back(*entry.created());
      // Set before the refill, which keeps it: a fourth entry gets row 3.
      list.current = int(entries_.size()) - 1;
    }
    fillList();
  } else if (id == deleteButton && selected) {
    entries_.erase(entries_.begin() + row);
    fillList();
  } else if ((id == upButton || id == downButton) && selected) {
    std::vector<int> selection{row};
    if (id == upButton) {
      moveSelectedUp(entries_, selection);
    } else {
      moveSelectedDown(entries_, selection);
    }
    // The move functions work on a list of selected rows and update it, so the moved entry's row
    // is read back from there.
    list.current = selection.front();
    fillList();
  } else if (id == testButton) {
    test();
  } else if (id == loadButton) {
    if (const auto path = dialogs_.prompts().chooseFile(QStringLiteral("Load List"), listFilter, false)) load(*path);
  } else if (id == saveButton) {
    const auto path = dialogs_.prompts().chooseFile(QStringLiteral("Save List"), listFilter, true);
    work_.setEntries(entries_);
    // A cancelled chooser gives no path, and the test then ends before anything is saved or
    // reported.
    if (path && !onWorker([this, file = withListExtension(*path)] { return work_.saveList(file); })) {
      dialogs_.prompts().message(QStringLiteral("Could not save list"));
    }
  } else if (id == synchronizeBrowse) {
    const auto path = dialogs_.prompts().chooseFile(QStringLiteral("Synchronize list"), listFilter, false);
    if (!path) return;
    work_.listFile = path->left(actions::maxListPath);
    setText(synchronizeFile, work_.listFile);
    // With Yes the file's rows replace those on screen. With No the rows stay, and OK writes them
    // to the newly chosen file.
    if (dialogs_.prompts().askYesNo(
            QStringLiteral("Load list now? - file will be overwritten with prefix lis when you press OK"))) {
      load(work_.listFile);
    }
  } else if (id == defaultTargetButton) {
    // No label means no target was chosen, and the text shown stays.
    if (const auto label = chooseTarget(action_, work_.defaultEntry, dialogs_)) setText(defaultTarget, *label);
  }
}

// Decides whether the list file is written at OK. A path other than the one the dialog opened with
// is saved without comparing the text.
void CPrefixListDlg::writeSynchronizeFile(const QString& path) {
  // Unchanged, the file stays as the other system left it.
  if (path == syncName_ && listText() == syncText_) return;
  // Asks only for the file that failed to load at the start, and only if it exists, because its
  // unread content would be lost.
  if (path == syncName_ && syncUnread_ && onWorker([&path] { return QFileInfo::exists(path); }) &&
      !dialogs_.prompts().askYesNo(QStringLiteral("Prefix list %1 could not be read - overwrite it?").arg(path))) {
    return;
  }
  // After a failed save, Yes lets OK go on, so the caller still gets the edited list; No keeps the
  // dialog's changes from being handed over.
  if (!onWorker([this, &path] { return work_.saveList(path); }) && !dialogs_.prompts().askYesNo(QStringLiteral("Could not save prefix list - exit action?"))) {
    throwCode(synchronizeFile, "Could not save prefix list");
  }
}

void CPrefixListDlg::onOK() {
  if (allowed_) work_.defaultEntry.text = control(allowedCombo).text;
  work_.synchronizeList = checked(synchronizeCheck);
  work_.useDefaultPrefix = checked(useDefaultCheck);
  // Read from the field rather than from `work_`, because the name can also be typed; the cut
  // matches the one made after browsing.
  const QString path = text(synchronizeFile).left(actions::maxListPath);
  if (work_.synchronizeList && path.isEmpty()) throwW("You must browse for a prefix list if synchronize is enabled");
  work_.listFile = path;
  work_.setEntries(entries_);
  if (!path.isEmpty()) writeSynchronizeFile(path);
  // Comes last, so an error raised above leaves the caller's list unchanged.
  list_.copy(work_);
}

}  // namespace dialogs
