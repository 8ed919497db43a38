/*
 * Splits the folders that flows use into groups, builds one listing worker per group with its
 * download threads, and registers them all. A group's index is the link between the parts: it is
 * stored in each member folder's `downloadThread` and is also the position of the group's worker
 * in the vector that the poll callback searches. Groups, workers and indexes therefore have to be
 * made in the same order, in one run.
 */
#include "engine/download/DownloadSetup.h"

#include "app/Logs.h"
#include "engine/WorkerRegistry.h"
#include "engine/download/DownloadProgress.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

#include <algorithm>
#include <mutex>

namespace {

// FTP folders (and network folders) that a running flow reads, or that mirror
// for a flow (synchronised folders have no templates of their own).
bool servedByDownloads(const FolderNode& folder) {
  // Local folders drop out here, before the flow and the role of the folder matter.
  if (!folder.settings.remote) return false;
  if (folder.isFlowStopped()) return false;
  return folder.isSourceFolder() || (folder.settings.mirror != mirrorOff && folder.inUse != 0);
}

}  // namespace

// Keeps the order of `folders`. With `perServer` 1, folders A1, B1, A2 on servers A and B give
// {A1, A2} and {B1}; with another value they give three groups. Comparing with the first folder of
// a group is enough, since the others joined by matching it.
std::vector<std::vector<FolderNode*>> downloadGroups(const std::vector<FolderNode*>& folders, unsigned perServer) {
  std::vector<std::vector<FolderNode*>> groups;
  for (FolderNode* folder : folders) {
    if (!servedByDownloads(*folder)) continue;
    auto shared = groups.end();
    if (perServer == 1) {
      shared = std::find_if(groups.begin(), groups.end(), [&](const std::vector<FolderNode*>& group) {
        return group.front()->isSameRemoteServer(*folder, true);
      });
    }
    if (shared == groups.end()) {
      groups.push_back({folder});
    } else {
      shared->push_back(folder);
    }
  }
  return groups;
}

std::vector<std::shared_ptr<downloadProgress>> setupDownloadWorkers(WorkerRegistry& registry,
                                                                    std::shared_ptr<DownloadEnvironment> environment) {
  registry.clear(WorkerSlot::download);
  const std::vector<FolderNode*> folders = environment->folders ? environment->folders() : std::vector<FolderNode*>{};
  // Folders that end up in no group keep -1, so an index from an earlier setup cannot point at a
  // wrong group.
  for (FolderNode* folder : folders) folder->downloadThread = -1;
  const auto groups = downloadGroups(folders, environment->settings.load()->downloadThreadsPerServer);
  std::vector<std::shared_ptr<downloadProgress>> workers;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    auto progress = std::make_shared<downloadProgress>(int(i), int(groups.size()), groups[i], environment);
    // The largest setting wins, not the sum: folders asking for 2 and 3 threads share 3. Without
    // an FTP folder it stays 0.
    int threads = 0;
    for (FolderNode* folder : groups[i]) {
      folder->downloadThread = int(i);
      if (folder->isFtp()) threads = std::max(threads, folder->settings.ftpdownloadthreads);
      // The server-busy records belong to the upload side here: none is shown.
      debugLog("setup remotefolder threadnum : %i, folder : %s ftp: %s folder use %i ftpthread %x", int(i),
               folder->path(), folder->isFtp() ? "yes" : "no", folder->roleLevel, 0u);
    }
    progress->createThreads(threads);
    debugLog("download group %i: %i folders, %i download threads", int(i), int(groups[i].size()), threads);
    registry.add(WorkerSlot::download, progress);
    for (const auto& thread : progress->threads()) registry.add(WorkerSlot::download, thread);
    workers.push_back(progress);
  }
  // Weak pointers, because the callback outlives this call and must not keep workers alive; a poll
  // request for a worker that is gone does nothing.
  std::vector<std::weak_ptr<downloadProgress>> wake(workers.begin(), workers.end());
  FolderNode::setRemotePollWake([wake](FolderNode& folder) {
    // An index of -1 becomes the largest `size_t` and fails the range check below.
    const auto index = std::size_t(folder.downloadThread);
    if (index >= wake.size()) return;
    if (auto group = wake[index].lock()) group->checkNow(folder);
  });
  return workers;
}
