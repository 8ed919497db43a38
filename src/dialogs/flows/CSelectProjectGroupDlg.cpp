/*
 * Shows the flat list of project groups as a tree and turns the chosen row into a position and an
 * id. onInit copies names, parents and ids under the lock; onOK reads only these copies, so tree
 * rows and ids_ must keep the same order.
 */
#include "dialogs/flows/CSelectProjectGroupDlg.h"

#include "app/CWException.h"
#include "model/flow/FlowModel.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"

#include <algorithm>

namespace dialogs {

CSelectProjectGroupDlg::CSelectProjectGroupDlg(FlowModel& model, int groupId)
    : CToolTipDlg(dialogIdSelectProjectGroup, true, QStringLiteral("Select Project Group"),
                  {{groupTree, ControlKind::tree, {}}}),
      model_(model), index_(findServerFolderIndex(model, groupId)) {
  setFocusControl(groupTree);
}

void CSelectProjectGroupDlg::onInit() {
  ControlState& tree = control(groupTree);
  tree.items.clear();
  tree.itemParents.clear();
  ids_.clear();
  // A new project list replaces the groups on another thread: the dialog works on a copy.
  std::lock_guard lock(model_.quorvaneListsLock);
  const auto& groups = model_.projectGroups;
  for (const auto& group : groups) {
    tree.items << group->name;
    ids_.push_back(group->id);
    // The parent pointer becomes a position in the same list: for A and its child B the parents
    // are -1 and 0. A null or unlisted parent gives -1.
    const auto parent = std::find_if(groups.begin(), groups.end(),
                                     [&group](const auto& other) { return other.get() == group->parentGroup; });
    tree.itemParents.push_back(parent == groups.end() ? -1 : int(parent - groups.begin()));
  }
  // index_ was looked up in the constructor and the list may have been replaced since, so its
  // range is checked again.
  tree.current = index_ >= 0 && std::size_t(index_) < groups.size() ? index_ : -1;
}

void CSelectProjectGroupDlg::onOK() {
  const int chosen = control(groupTree).current;
  // Thrown before index_ and id_ are set, so both keep their values while nothing is chosen.
  if (chosen < 0 || std::size_t(chosen) >= ids_.size()) throwW("Please select a Projectgroup");
  index_ = chosen;
  id_ = ids_[std::size_t(chosen)];
}

}  // namespace dialogs
