/*
 * Copies the firstScan marks of a folder's tree into check boxes when the dialog opens and writes
 * them back on OK. Both passes use the same walk under the folder's tree lock, which is not held
 * in between, so the tree may have changed by the second. shown_ ties each item number to the
 * address of its sub folder.
 */
#include "dialogs/folderlist/CSubfoldersDlg.h"

#include "model/flow/FolderNode.h"
#include "model/scan/SubFolder.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace dialogs {

namespace {

// Each sub folder of the tree, a parent before its children, under the
// tree's locks.
template <typename Visit>
void walkSubfolders(subFolderType& sub, int parentItem, const Visit& visit) {
  // Held until the children are done, so locks are taken from parent to child and the whole chain
  // above a sub folder stays locked during its visit.
  std::lock_guard guard(sub.lock());
  const int item = visit(sub, parentItem);
  for (const auto& child : sub.children) walkSubfolders(*child, item, visit);
}

QString subfolderItemText(const QString& name, std::size_t files) {
  return QStringLiteral("%1 (%2 files)").arg(name).arg(files);
}

}  // namespace

CSubfoldersDlg::CSubfoldersDlg(FolderNode& folder)
    : CToolTipDlg(dialogIdSubfolders, true, QStringLiteral("Subfolders only scanned"),
                  {{folderTree, ControlKind::tree, {}}, {markAllButton, ControlKind::button, QStringLiteral("Mark all")}}),
      folder_(folder) {
  setFocusControl(folderTree);
}

void CSubfoldersDlg::onInit() {
  ControlState& tree = control(folderTree);
  tree.items.clear();
  tree.itemParents.clear();
  tree.itemChecks.clear();
  shown_.clear();
  std::lock_guard hold(folder_.treeLock());
  walkSubfolders(folder_.rootSubFolder, -1, [&](const subFolderType& sub, int parentItem) {
    tree.items << subfolderItemText(sub.isRoot() ? folder_.path() : sub.name, sub.scan.files.size());
    tree.itemParents.push_back(parentItem);
    tree.itemChecks.push_back(sub.scan.firstScan);
    shown_.push_back(&sub);
    // The item's own index, which the walk hands to the children as their parent: a root with A,
    // A's child B, then C gives the parents -1, 0, 1, 0.
    return int(shown_.size()) - 1;
  });
}

void CSubfoldersDlg::onCommand(int id) {
  if (id != markAllButton) return;
  ControlState& tree = control(folderTree);
  std::fill(tree.itemChecks.begin(), tree.itemChecks.end(), true);
  requestPush();
}

void CSubfoldersDlg::onOK() {
  const std::vector<bool>& checks = control(folderTree).itemChecks;
  std::unordered_map<const subFolderType*, bool> marks;
  for (std::size_t i = 0; i < shown_.size() && i < checks.size(); ++i) marks.emplace(shown_[i], checks[i]);
  std::lock_guard hold(folder_.treeLock());
  // Sub folders gone since the dialog opened are passed over.
  walkSubfolders(folder_.rootSubFolder, -1, [&](subFolderType& sub, int) {
    // A sub folder added since the dialog opened is not in the map and keeps its own mark.
    if (const auto mark = marks.find(&sub); mark != marks.end()) sub.scan.firstScan = mark->second;
    return 0;
  });
}

}  // namespace dialogs
