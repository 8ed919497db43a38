/*
 * Answers the socket link's lookups from the lists of waiting files, active files and hot folders.
 * Each lookup reads under the lock of its list and returns its result by value, so no caller holds
 * a node after the lock is gone. Among several matching active files or hot folders, the last one
 * wins.
 */
#include "engine/socket/SocketLinkModel.h"

#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/ModelServices.h"
#include "model/flow/TemplateNode.h"
#include "model/quorvane/WaitFiles.h"

#include <mutex>

namespace {

// The last hot folder with this path, ignoring case.
FolderNode* lastFolderWithPath(FlowModel& model, const QString& path) {
  FolderNode* found = nullptr;
  for (const auto& folder : model.folders()) {
    if (folder->path().compare(path, Qt::CaseInsensitive) == 0) found = folder.get();
  }
  return found;
}

}  // namespace

std::optional<SocketFileEntry> SocketLinkModel::findByMd5(const QString& md5) const {
  {
    // The inner block releases this lock before the active files are locked, so the two are not
    // held together. A waiting file wins over an active one with the same md5.
    waitFilesType& waiting = services_.waitFiles;
    std::lock_guard lock(waiting.mutex());
    if (const WaitFile* entry = waiting.findByHash(md5)) {
      return SocketFileEntry{entry->tempPath, entry->name, entry->folder, entry->projectCode};
    }
  }
  const ActiveFiles& active = services_.flowModel.activeFiles();
  ActiveFilesLock lock = active.lock();
  const auto& files = active.records();
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    if ((*file)->state() == fileWaiting && (*file)->hash.compare(md5, Qt::CaseInsensitive) == 0) {
      return SocketFileEntry{(*file)->tempName, (*file)->name, (*file)->folder, (*file)->projectCode};
    }
  }
  return std::nullopt;
}

bool SocketLinkModel::hasFolder(const QString& path) const {
  std::lock_guard lock(services_.flowModel.foldersLock);
  return lastFolderWithPath(services_.flowModel, path) != nullptr;
}

std::optional<SocketWaitAction> SocketLinkModel::findWaitAction(const QString& folderPath, int status) const {
  std::lock_guard lock(services_.flowModel.foldersLock);
  const FolderNode* folder = lastFolderWithPath(services_.flowModel, folderPath);
  if (!folder) return std::nullopt;
  const std::vector<FlowNode*>& templates = folder->children();
  // Backwards through templates and their actions: if the first and the last template both have an
  // action for status 3, the last template's is returned.
  for (auto node = templates.rbegin(); node != templates.rend(); ++node) {
    const auto* templateNode = dynamic_cast<const templateType*>(*node);
    if (!templateNode) continue;
    const std::vector<ActionNodeBase*> actions = templateNode->actions();
    for (auto action = actions.rbegin(); action != actions.rend(); ++action) {
      if (!*action || (*action)->quorvaneWaitStatus() != status) continue;
      const FolderNode* destination = (*action)->folderLinks().destination;
      // A match without a destination ends the search with an empty folder, which the caller can
      // tell from nullopt, no match.
      if (!destination) return SocketWaitAction{};
      return SocketWaitAction{destination->path(), destination->isFtp()};
    }
  }
  return std::nullopt;
}
