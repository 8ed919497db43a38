// The run-time state of one distribution action: the sub folder nodes it
// made for its targets and its round-robin position. Neither is a setting:
// copying an action's settings leaves both behind (a copy starts afresh).
//
// Threads: the action worker distributes while the configuration check may
// clear unused nodes; one lock guards the nodes and the position. A node
// handed out by subFolder stays alive until the next clear that finds it
// unused, and clears run only while no file is being distributed.
#pragma once

#include "actions/distribute/PrefixEntry.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class FolderNode;

namespace actions {

class DistributeTargets {
 public:
  DistributeTargets();
  ~DistributeTargets();
  DistributeTargets(const DistributeTargets&);
  DistributeTargets& operator=(const DistributeTargets&);

  // The node for `subFolder` (relative, "/"-separated, final "/") below
  // `current`: an existing node of the same folder on the same server, or a
  // new one carrying `current`'s settings. The node is marked used.
  FolderNode& subFolder(FolderNode& current, const QString& subFolder);

  // Removes every node (`all`), or the nodes not used since the last clear
  // and clears the used mark of the others: a node survives one clear after
  // its last use.
  void clear(bool all);
  std::size_t nodeCount() const;

  // The index of the next entry in turn whose folder is active, starting
  // after the last one used and coming back to it at the latest; it becomes
  // the position. Throws (retry) when every folder is deactivated, fails the
  // file when the list has no entries.
  std::size_t nextRoundRobin(const std::vector<prefixStruct>& entries);

 private:
  struct Node {
    std::unique_ptr<FolderNode> folder;
    FolderNode* base = nullptr;
    bool used = false;
  };

  mutable std::mutex mutex_;
  std::vector<Node> nodes_;      // under mutex_
  std::size_t roundRobin_ = 0;   // under mutex_: the entry used last
};

}  // namespace actions
