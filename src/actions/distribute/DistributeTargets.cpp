/*
 * Holds the run-time state of a distribution action: the nodes made for sub folders and the
 * position in the round. subFolder finds or makes a node and marks it as used, and clear removes
 * nodes in a mark-and-sweep manner. One mutex guards the nodes and the position.
 */
#include "actions/distribute/DistributeTargets.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "model/flow/FolderNode.h"

namespace actions {
namespace {

bool isActive(const prefixStruct& entry) { return entry.folder && !entry.folder->settings.deactivated; }

}  // namespace

DistributeTargets::DistributeTargets() = default;
DistributeTargets::~DistributeTargets() = default;
// Run-time state stays with its action: a copy starts without nodes, at the start of the round.
DistributeTargets::DistributeTargets(const DistributeTargets&) : DistributeTargets() {}
// Assignment leaves this object's own nodes and position as they are.
DistributeTargets& DistributeTargets::operator=(const DistributeTargets&) { return *this; }

FolderNode& DistributeTargets::subFolder(FolderNode& current, const QString& subFolder) {
  std::unique_ptr<FolderNode> made = current.copySettings();
  // Points at the original folder even when `current` is itself a copy, so chains of copies do not
  // build up.
  made->copiedFrom = current.copiedFrom ? current.copiedFrom : &current;
  if (current.isFtp()) {
    QString remote = subFolder;
    // On a server the levels use its own separator: "7/6/" becomes "7\6\" where that is a
    // backslash.
    remote.replace(u'/', current.settings.separator);
    made->settings.ftpfolder += remote;
  } else {
    made->name += subFolder;
  }
  // Search and insertion share one lock, so two threads cannot both add a node for the same
  // folder.
  std::lock_guard lock(mutex_);
  for (Node& node : nodes_) {
    // A match returns the earlier node with the settings copied at that time, and `made` is
    // discarded.
    if (node.folder->isSameRemoteServer(*made, false)) {
      node.used = true;
      return *node.folder;
    }
  }
  nodes_.push_back({std::move(made), &current, true});
  return *nodes_.back().folder;
}

// With `all` false, a node used since the last call stays but loses its mark, so a second call
// without use in between removes it. Nodes handed out by subFolder must no longer be in use when
// they are removed.
void DistributeTargets::clear(bool all) {
  std::lock_guard lock(mutex_);
  if (!nodes_.empty()) debugLog("APrefix::clearUsedFolders() %s len(+1) %i", all ? "all" : "unused", int(nodes_.size()));
  // Runs backwards, so erasing a node does not shift those still to be visited.
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    Node& node = nodes_[i];
    if (all || !node.used) {
      debugLog("clearusedFolder DELETE %s  subfolder %s %x %i", node.base ? node.base->path() : QString(),
               node.folder->path(), traceAddress(node.folder.get()), int(i));
      nodes_.erase(nodes_.begin() + std::ptrdiff_t(i));
    } else {
      node.used = false;
      debugLog("clearusedFolder KEEPING %s  subfolder %s %x %i", node.base ? node.base->path() : QString(),
               node.folder->path(), traceAddress(node.folder.get()), int(i));
    }
  }
}

std::size_t DistributeTargets::nodeCount() const {
  std::lock_guard lock(mutex_);
  return nodes_.size();
}

std::size_t DistributeTargets::nextRoundRobin(const std::vector<prefixStruct>& entries) {
  if (entries.empty()) throwFail("Round robin distribution has no target folders in its prefix list");
  std::lock_guard lock(mutex_);
  // The modulo keeps the position in range when the list has become shorter since the last call.
  const std::size_t last = roundRobin_ % entries.size();
  std::size_t at = (last + 1) % entries.size();
  while (at != last && !isActive(entries[at])) at = (at + 1) % entries.size();
  // The search may end back at `last`, so a single active entry is chosen every time. With three
  // entries, last at 0 and entry 1 deactivated, the result is 2. If none is active, throwW lets
  // the file try again and the position stays.
  if (!isActive(entries[at])) throwW("All target folders have been deactivated");
  roundRobin_ = at;
  return at;
}

}  // namespace actions
