// Creates the download workers of processing: the FTP folders (and network
// folders) that flows use are grouped by server, each group gets one
// downloadProgress and as many download threads as the largest
// `ftpdownloadthreads` of its folders; all go into the scheduler's download
// slot. FolderNode::pollNow of a served folder wakes its group.
//
// Call from the scheduler's setupPolling hook, after the folder roles were
// recomputed (CPolling::cleanup empties the slot at the stop of processing).
#pragma once

#include "engine/download/DownloadEnvironment.h"

#include <memory>
#include <vector>

class FolderNode;
class WorkerRegistry;
class downloadProgress;

// The folders served by download workers, grouped: FTP folders of one server
// (host, port and login) share a group when `perServer` is 1, network folders
// likewise share one; otherwise every folder has its own group.
std::vector<std::vector<FolderNode*>> downloadGroups(const std::vector<FolderNode*>& folders, unsigned perServer);

std::vector<std::shared_ptr<downloadProgress>> setupDownloadWorkers(WorkerRegistry& registry,
                                                                    std::shared_ptr<DownloadEnvironment> environment);
