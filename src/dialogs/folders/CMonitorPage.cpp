/*
 * Edits the folder's time limits and its virtual actions. Each entry of working_ pairs a copy with
 * its origin in the folder, null for a new one, and New, Edit and Delete change only this working
 * list. onKillActive writes the times, the recursive flag and, through storeLinks, the list when
 * the page is left. The two enable checks go to the folder earlier, from updateRules.
 */
#include "dialogs/folders/CMonitorPage.h"

#include "app/CWException.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/folders/FolderRecordLock.h"
#include "model/flow/FolderNode.h"
#include "model/flow/VirtualAction.h"

#include <algorithm>

namespace dialogs {

CMonitorPage::CMonitorPage(FolderNode* const& folder, FlowGroup* flow, FolderDialogHooks hooks)
    : CToolTipPage(pageIdMonitor, QStringLiteral("Monitor"),
                   {{0, ControlKind::group, QStringLiteral("File is removed")},
                    {monitorCheck, ControlKind::check, QStringLiteral("Enable")},
                    {monitorTimeEdit, ControlKind::edit, QStringLiteral("Max time for a file in folder"), Place::row, Width::number},
                    {recursiveCheck, ControlKind::check, QStringLiteral("Recursive")},
                    {0, ControlKind::group, QStringLiteral("File appears in external program target folder")},
                    {targetCheck, ControlKind::check, QStringLiteral("Enable")},
                    {targetTimeEdit, ControlKind::edit, QStringLiteral("Max process time for a file"), Place::row, Width::number},
                    {0, ControlKind::group, QStringLiteral("Virtual Actions")},
                    {linkList, ControlKind::table, QStringLiteral("Name\tFolder\tNeed File")},
                    {newButton, ControlKind::button, QStringLiteral("New"), Place::column},
                    {editButton, ControlKind::button, QStringLiteral("Edit")},
                    {deleteButton, ControlKind::button, QStringLiteral("Delete")}}),
      folder_(folder), flow_(flow), hooks_(std::move(hooks)) {}

CMonitorPage::~CMonitorPage() = default;

void CMonitorPage::onInit() {
  const FolderNode& folder = *folder_;
  const FolderSettings& s = folder.settings;
  setText(monitorTimeEdit, QString::number(s.monitortime));
  setText(targetTimeEdit, QString::number(s.monitortargettime));
  setChecked(monitorCheck, s.monitor);
  setChecked(targetCheck, s.monitortarget);
  setChecked(recursiveCheck, s.monitorrecursive);
  // Monitoring is offered for folders that are neither a source folder nor on FTP; for the others
  // the checks and time fields are disabled.
  const bool monitorable = !folder.isSourceFolder() && !folder.isFtp();
  for (const int id : {monitorCheck, monitorTimeEdit, targetCheck, targetTimeEdit}) setEnabled(id, monitorable);
  working_.clear();
  // The list is emptied first so that initialising again for another folder does not keep the old
  // entries. Each virtual action is copied, which leaves the folder's own untouched while the user
  // edits.
  for (const auto& link : folder.virtualActions()) working_.push_back({link.get(), std::make_unique<virtualAction>(*link)});
  setShown(newButton, bool(hooks_.editVirtualAction));
  setShown(editButton, bool(hooks_.editVirtualAction));
  showList();
  // Must follow the setChecked calls: updateRules stores checks that differ from the folder, and
  // run earlier it would overwrite the settings with the controls' old state.
  updateRules();
}

void CMonitorPage::showList() {
  ControlState& list = control(linkList);
  list.items.clear();
  for (const WorkingLink& link : working_) {
    const virtualAction& shown = *link.copy;
    // The tabs match the three columns named in the constructor. Passing all texts to one arg call
    // keeps a name that contains "%2" from being filled in as a placeholder.
    list.items << QStringLiteral("%1\t%2\t%3")
                      .arg(shown.name, shown.destination ? shown.destination->path() : QString(),
                           shown.needfile ? QStringLiteral("Yes") : QStringLiteral("No"));
  }
  // After the last row is deleted the selection moves up by one; an empty list gives -1, which
  // onCommand treats as no selection.
  if (list.current >= int(working_.size())) list.current = int(working_.size()) - 1;
  requestPush();
}

void CMonitorPage::updateRules() {
  FolderNode& folder = *folder_;
  const bool monitorable = !folder.isSourceFolder() && !folder.isFtp();
  // Compared first so that the record is locked and written only when a check really changed.
  if (checked(monitorCheck) != folder.settings.monitor || checked(targetCheck) != folder.settings.monitortarget) {
    const FolderRecordLock hold(folder);
    folder.settings.monitor = checked(monitorCheck);
    folder.settings.monitortarget = checked(targetCheck);
  }
  setEnabled(monitorTimeEdit, monitorable && checked(monitorCheck));
  setEnabled(targetTimeEdit, monitorable && checked(targetCheck));
}

void CMonitorPage::onCommand(int id) {
  FolderNode& folder = *folder_;
  const int row = control(linkList).current;
  const bool selected = row >= 0 && row < int(working_.size());
  // The limit counts the working list, so an entry deleted on this page makes room for a new one
  // before anything is stored. At the limit New does nothing.
  if (id == newButton && hooks_.editVirtualAction && working_.size() < FolderNode::maxVirtualActions) {
    auto made = std::make_unique<virtualAction>(folder, nullptr, flow_);
    // The null origin marks an entry the folder does not have yet. If the editor returns false,
    // the new object is dropped.
    if (hooks_.editVirtualAction(folder, *made)) working_.push_back({nullptr, std::move(made)});
  } else if (id == editButton && selected && hooks_.editVirtualAction) {
    hooks_.editVirtualAction(folder, *working_[std::size_t(row)].copy);
  } else if (id == deleteButton && selected) {
    // Removes the working entry alone; the folder loses its virtual action in storeLinks.
    working_.erase(working_.begin() + row);
  } else {
    return;
  }
  showList();
}

// Brings the folder's virtual actions in line with the working list; the caller holds the record
// lock. If the folder has A, B and C and the list holds A, C and a new D, B is removed, A and C
// are overwritten in place and D is added.
void CMonitorPage::storeLinks(FolderNode& folder) {
  // Collected first and removed afterwards, because removing while walking virtualActions() would
  // change the list under the loop.
  std::vector<virtualAction*> gone;
  for (const auto& link : folder.virtualActions()) {
    const bool kept = std::any_of(working_.begin(), working_.end(), [&](const WorkingLink& w) { return w.origin == link.get(); });
    if (!kept) gone.push_back(link.get());
  }
  for (virtualAction* link : gone) folder.removeLink(link);  // deleted here
  for (WorkingLink& link : working_) {
    if (link.origin) {
      *link.origin = *link.copy;
    } else {
      // A copy goes to the folder and the working entry stays. Remembering the added object as
      // origin makes the next leaving of the page update it instead of adding it again.
      link.origin = &folder.addVirtualAction(std::make_unique<virtualAction>(*link.copy));
    }
  }
}

bool CMonitorPage::onKillActive() {
  FolderNode& folder = *folder_;
  const int monitorTime = fieldCount(*this, monitorTimeEdit);
  const int targetTime = fieldCount(*this, targetTimeEdit);
  {
    // The inner block releases the lock before the check below can throw and before the record is
    // locked a second time.
    const FolderRecordLock hold(folder);
    folder.settings.monitortime = monitorTime;
    folder.settings.monitortargettime = targetTime;
  }
  // A time of 0 is refused only where its check is on; with monitoring off it may stand. The
  // recursive flag and the virtual actions are stored after this test has passed.
  if ((checked(monitorCheck) && monitorTime == 0) || (checked(targetCheck) && targetTime == 0)) {
    throwW("Time values must be at least 1 minute");
  }
  const FolderRecordLock hold(folder);
  folder.settings.monitorrecursive = checked(recursiveCheck);
  storeLinks(folder);
  return true;
}

QString CMonitorPage::getToolTipText(int controlId) const {
  // The pointer is tested because a new box has no folder until one is chosen. For a source folder
  // the note is added to the tips of the two checks, which are disabled there.
  const QString notForSource = folder_ && folder_->isSourceFolder()
                                   ? QStringLiteral("\nThis option is not compatible with a Vandrel source folder")
                                   : QString();
  switch (controlId) {
    case monitorCheck: return QStringLiteral("Monitor that files are removed from this folder") + notForSource;
    case monitorTimeEdit:
      return QStringLiteral("If a file stays in this folder longer than this time (in minutes) there is an error");
    case targetCheck:
      return QStringLiteral(
                 "Monitor that a new file with the same name (but not necessarily the same file extension) appears in "
                 "one or more target folders") +
             notForSource;
    case targetTimeEdit:
      return QStringLiteral(
          "A new file must appear before this time (starting when Vandrel has written a file to this folder) or "
          "there is an error");
    default: return CToolTipPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
