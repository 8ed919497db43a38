/*
 * Chooses which of a model's folders take part in loading and saving the folder databases and
 * passes them on with the model's folderDatabases. Each list is built under foldersLock, which is
 * released before the file work begins. The lists hold plain pointers, so the folders must stay
 * alive until the call returns.
 */
#include "model/flow/FolderDatabases.h"

#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

#include <mutex>
#include <vector>

std::vector<NumberedFolder> mirrorFoldersInUse(FlowModel& model) {
  std::vector<NumberedFolder> list;
  std::lock_guard guard(model.foldersLock);
  int number = 0;
  for (const auto& folder : model.folders()) {
    if (folder->inUse == 0) continue;
    // Counted before the mirror test: a used plain folder followed by a used mirror folder gives
    // the mirror folder number 2.
    ++number;
    if (folder->settings.mirror != mirrorOff) list.push_back({folder.get(), number});
  }
  return list;
}

bool saveFolderDatabases(FlowModel& model, CSave& writer, const FolderDatabasePaths& paths, bool closing) {
  return saveFolderTrees(model.folderDatabases, mirrorFoldersInUse(model), writer, paths, closing);
}

void loadFolderDatabases(FlowModel& model, CSave& reader, const FolderDatabasePaths& paths,
                         const std::function<void(const QString&)>& status) {
  std::vector<SubFolderOwner*> folders;
  {
    std::lock_guard guard(model.foldersLock);
    // Every folder is passed on, whatever its mirror setting.
    for (const auto& folder : model.folders()) folders.push_back(folder.get());
  }
  loadFolderTrees(model.folderDatabases, folders, reader, paths, status);
}

void loadSettingsSubFolders(FlowModel& model, CSave& reader, const FolderDatabasePaths& paths) {
  std::vector<SubFolderOwner*> folders;
  {
    std::lock_guard guard(model.foldersLock);
    for (const auto& folder : model.folders()) {
      if (folder->settings.mirror != mirrorOff) folders.push_back(folder.get());
    }
  }
  loadSettingsFolderTrees(model.folderDatabases, folders, reader, paths);
}
