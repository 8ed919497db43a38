// What the sub folder tree of a hot folder asks of the folder (SubFolderOwner):
// answered from the folder's model, its templates and its synchronised folders.
#include "model/flow/FolderNode.h"

#include "model/files/ActiveFiles.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"

#include <algorithm>

// Of the folders above this one the shortest path wins: for "/data/a/b/", with "/data/" and
// "/data/a/" both qualifying, the result is "/data/". The model's folder lock is held for the
// whole search.
FolderNode* FolderNode::enclosingFolder() const {
  FlowModel* model = flowModel();
  if (!model) return nullptr;
  const QString own = rootSubFolder.pathText();
  FolderNode* outermost = nullptr;
  qsizetype outermostLength = 0;
  std::lock_guard lock(model->foldersLock);
  for (const auto& other : model->folders()) {
    if (other.get() == this || other->settings.mirror == mirrorOff || !other->settings.recursive) continue;
    if (other->isFtp() != isFtp() || (isFtp() && !isSameRemoteServer(*other, true))) continue;
    // Path texts end with the separator: a prefix is a directory above.
    const QString outer = other->rootSubFolder.pathText();
    // An empty path would be a prefix of everything, and one of equal length could at best be the
    // same directory, not one above.
    if (outer.isEmpty() || outer.size() >= own.size() || !own.startsWith(outer)) continue;
    if (!outermost || outer.size() < outermostLength) {
      outermost = other.get();
      outermostLength = outer.size();
    }
  }
  return outermost;
}

std::vector<SubFolderOwner*> FolderNode::synchronizedFolders() const {
  return std::vector<SubFolderOwner*>(synchronizeFolders.begin(), synchronizeFolders.end());
}

// Both places hold plain pointers that process follows later, so sub folders must be reported here
// before they are deleted. The predicate runs under the root lock.
void FolderNode::forgetSubFolders(const std::function<bool(const subFolderType*)>& removed) {
  std::lock_guard guard(rootSubFolder.lock());
  std::erase_if(priorityFolders, removed);
  if (resumeFolder && removed(resumeFolder)) resumeFolder = nullptr;
}

void FolderNode::directoryMoved(const QString& oldFolder, const QString& newFolder) {
  // A folder outside every model has no files in work.
  FlowModel* model = flowModel();
  if (!model) return;
  // The paths are captured by value because the job runs in runAfterScan, when the arguments may
  // be gone.
  queueAfterScan({[model, oldFolder, newFolder] {
    const ActiveFilesLock files = model->activeFiles().lock();
    for (const auto& record : model->activeFiles().records()) {
      if (record->folder.compare(oldFolder, Qt::CaseInsensitive) == 0) record->folder = newFolder;
    }
  }});
}

LoggedOnce* FolderNode::rejectedFilesLogged() const {
  FlowModel* model = flowModel();
  return model ? &model->rejectedFilesLogged : nullptr;
}

FolderDatabaseState* FolderNode::folderDatabases() const {
  FlowModel* model = flowModel();
  return model ? &model->folderDatabases : nullptr;
}

// The index counts template children only and the first match wins. With another node, then
// templates A and B, a name matching only B gives 1. A template without a file name pattern never
// matches but still takes up an index.
int FolderNode::matchingTemplate(const QString& fileName) const {
  int index = 0;
  for (const FlowNode* child : children()) {
    const auto* node = dynamic_cast<const templateType*>(child);
    if (!node) continue;
    if (node->filenameTemplate && node->filenameTemplate->matchFileName(fileName)) return index;
    ++index;
  }
  return -1;
}
