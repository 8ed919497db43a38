/*
 * Holds the flow tree's root, the folder and filename template lists and the services that other
 * threads fetch. Callers get services as shared pointers and settings as a copy, each taken under
 * its own lock, so no lock is held while they are used. Deleting a folder first cuts the links to
 * it and only then takes it off the list; a count of holds decides whether the object is destroyed
 * at once or parked among the retired folders.
 */
#include "model/flow/FlowModel.h"

#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowTree.h"
#include "model/flow/VirtualAction.h"

#include <algorithm>

namespace {

ProjectType placeholder(const char* name, int id) {
  ProjectType project;
  project.name = QString::fromLatin1(name);
  project.id = id;
  project.project_group_id = -1;
  return project;
}

}  // namespace

ProjectType FlowModel::nullProject = placeholder("Undefined Project", -1);
ProjectType FlowModel::xmlPackageProject = placeholder("XML to Quorvane", -2);
ProjectType FlowModel::noProject = placeholder("No Project", -3);

// Both placeholder folders stand outside the folder list and need no flow, so listModel is what
// leads FlowNode::flowModel() from them to this model.
FlowModel::FlowModel() : root_(FlowGroup::makeRoot(*this)) {
  noFolder_.listModel = this;
  defaultFolder_.listModel = this;
}

// The returned pointer shares ownership, so a caller may go on using the services after another
// thread has set new ones.
std::shared_ptr<FolderAlertServices> FlowModel::alertServices() const {
  std::lock_guard lock(alertServicesLock_);
  return alertServices_;
}

void FlowModel::setAlertServices(std::shared_ptr<FolderAlertServices> services) {
  std::lock_guard lock(alertServicesLock_);
  alertServices_ = std::move(services);
}

FlowModel::~FlowModel() {
  // Flows refer to folders and folders to flows: drop the references before
  // either list goes, so no destructor follows a dangling link.
  for (const auto& folder : folders_) {
    folder->flowLink = nullptr;
    folder->flowPoints.clear();
  }
}

ProcessingSettings FlowModel::processingSettings() const {
  std::lock_guard guard(processingSettingsLock_);
  return processingSettings_;
}

void FlowModel::setProcessingSettings(const ProcessingSettings& settings) {
  std::lock_guard guard(processingSettingsLock_);
  processingSettings_ = settings;
}

std::shared_ptr<QuorvaneClient> FlowModel::quorvaneClient() const {
  std::lock_guard guard(quorvaneClientLock_);
  return quorvaneClient_;
}

void FlowModel::setQuorvaneClient(std::shared_ptr<QuorvaneClient> client) {
  std::lock_guard guard(quorvaneClientLock_);
  quorvaneClient_ = std::move(client);
}

std::vector<FlowGroup*> FlowModel::flows() const {
  std::vector<FlowGroup*> result;
  for (FlowNode* child : root_->children()) {
    if (child->type == nodeTypeFlow) result.push_back(static_cast<FlowGroup*>(child));
  }
  return result;
}

// listModel is set before the folder enters the list, so a thread that finds it there can already
// reach the model.
FolderNode& FlowModel::appendFolder(std::unique_ptr<FolderNode> folder) {
  std::lock_guard lock(foldersLock);
  folder->listModel = this;
  folders_.push_back(std::move(folder));
  return *folders_.back();
}

// Only the pointers are copied: the list may change afterwards without disturbing the walk, but
// the copy does not keep a deleted folder's object alive.
std::vector<FolderNode*> FlowModel::folderList() {
  std::lock_guard lock(foldersLock);
  std::vector<FolderNode*> list;
  list.reserve(folders_.size());
  for (const auto& folder : folders_) list.push_back(folder.get());
  return list;
}

// The separator is updated after the name is set, because the copied settings come from the
// default folder and not from this path.
FolderNode& FlowModel::newFolder(const QString& path) {
  std::unique_ptr<FolderNode> folder = defaultFolder_.copySettings();
  folder->name = path;
  folder->settings.description.clear();
  folder->updateSeparator();
  return appendFolder(std::move(folder));
}

// The order matters: flows, child nodes and links from other folders are cleared while the folder
// is still listed and alive, and its object goes last. The links are changed without foldersLock,
// which is taken only for the list itself. A folder that is not in the list still loses its links,
// but is not destroyed here.
void FlowModel::deleteFolder(FolderNode& folder) {
  for (FlowGroup* flow : flows()) {
    if (std::find(flow->children().begin(), flow->children().end(), &folder) != flow->children().end()) {
      removeFlowNode(*this, folder, flow, false);
    }
  }
  // Its templates and links go with it; every link to it falls back to the no-folder node.
  for (FlowNode* child : std::vector<FlowNode*>(folder.children())) removeFlowNode(*this, *child, nullptr, false);
  // The two placeholder folders are not in folders_, yet their templates can name the folder too,
  // so they are added by hand.
  std::vector<FolderNode*> holders{&noFolder_, &defaultFolder_};
  for (const auto& other : folders_) holders.push_back(other.get());
  for (FolderNode* holder : holders) {
    for (FlowNode* child : holder->children()) {
      if (child->type != nodeTypeTemplate) continue;
      for (ActionNodeBase* action : static_cast<templateType*>(child)->actions()) action->replaceFolder(folder, noFolder_);
    }
  }
  for (const auto& other : folders_) {
    for (const auto& link : other->virtualActions()) {
      if (link->destination == &folder) link->destination = &noFolder_;
    }
    std::erase(other->virtualSources, &folder);
    std::erase(other->synchronizeFolders, &folder);
    if (other->errorReceiver == &folder) other->errorReceiver = nullptr;
  }
  std::lock_guard lock(foldersLock);
  releaseRetiredFolders();
  const auto found = std::find_if(folders_.begin(), folders_.end(),
                                  [&](const std::unique_ptr<FolderNode>& f) { return f.get() == &folder; });
  if (found == folders_.end()) return;
  std::unique_ptr<FolderNode> gone = std::move(*found);
  folders_.erase(found);
  // With one hold kept the count is 1 and the object moves to the retired list, so pointers to it
  // stay valid. With a count of 0 it is destroyed as this function returns, still under
  // foldersLock.
  if (folderHolds_->load(std::memory_order_acquire) > 0) retiredFolders_.push_back(std::move(gone));
}

// Retired folders are cleared before the count goes up, since afterwards it is at least 1 and
// nothing could be cleared.
std::shared_ptr<const void> FlowModel::holdFolders() {
  releaseRetiredFolders();
  folderHolds_->fetch_add(1, std::memory_order_relaxed);
  // The pointer itself is null and must not be tested as a sign of a hold; its deleter still runs
  // when the last copy goes. Copies of one result therefore count as a single hold. The lambda
  // owns a share of the counter, so it works even after the model is gone.
  return std::shared_ptr<const void>(nullptr, [holds = folderHolds_](const void*) {
    holds->fetch_sub(1, std::memory_order_release);
  });
}

void FlowModel::releaseRetiredFolders() {
  // The acquire load pairs with the release in the hold's deleter: whatever a holder did with a
  // folder is finished before the folder is destroyed.
  if (folderHolds_->load(std::memory_order_acquire) == 0) retiredFolders_.clear();
}

// Unlike deleteFolder, this leaves flows, actions and other folders pointing at the folder; only
// its listModel is cleared. The caller has to deal with those links.
std::unique_ptr<FolderNode> FlowModel::takeFolder(const FolderNode& folder) {
  std::lock_guard lock(foldersLock);
  for (auto it = folders_.begin(); it != folders_.end(); ++it) {
    if (it->get() != &folder) continue;
    std::unique_ptr<FolderNode> taken = std::move(*it);
    folders_.erase(it);
    taken->listModel = nullptr;
    return taken;
  }
  return nullptr;
}

std::unique_ptr<filenameTemplateType> FlowModel::takeFilenameTemplate(const filenameTemplateType& definition) {
  std::lock_guard lock(filenameTemplatesLock);
  for (auto it = filenameTemplates_.begin(); it != filenameTemplates_.end(); ++it) {
    if (it->get() != &definition) continue;
    std::unique_ptr<filenameTemplateType> taken = std::move(*it);
    filenameTemplates_.erase(it);
    return taken;
  }
  return nullptr;
}

// Walks the list without taking foldersLock, as findFolderByPath does too. The first folder gives
// 1, which leaves 0 free for a folder that is not found.
int FlowModel::folderPosition(const FolderNode& folder) const {
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    if (folders_[i].get() == &folder) return int(i) + 1;
  }
  return 0;
}

FolderNode* FlowModel::findFolderByPath(const FolderNode& folder) const {
  for (const auto& candidate : folders_) {
    if (candidate->isFtp() != folder.isFtp()) continue;
    if (candidate->path().compare(folder.path(), Qt::CaseInsensitive) == 0) return candidate.get();
  }
  return nullptr;
}

filenameTemplateType& FlowModel::appendFilenameTemplate(std::unique_ptr<filenameTemplateType> definition) {
  std::lock_guard lock(filenameTemplatesLock);
  filenameTemplates_.push_back(std::move(definition));
  return *filenameTemplates_.back();
}

std::vector<templateType*> FlowModel::templateNodes() const {
  std::vector<templateType*> result;
  std::vector<FlowNode*> pending{root_.get()};
  // Depth first in child order; a folder in several flows is visited through
  // its parent flow only.
  while (!pending.empty()) {
    FlowNode* node = pending.back();
    pending.pop_back();
    if (node->type == nodeTypeTemplate) {
      result.push_back(static_cast<templateType*>(node));
      continue;
    }
    const auto& children = node->children();
    // Pushed from last to first, because the stack gives back the newest entry: children A, B go
    // in as B, A, and A is visited first with its whole subtree before B.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if ((*it)->parent == node) pending.push_back(*it);
    }
  }
  return result;
}

void wakeFileQueue(const FlowModel& model, FileQueue queue) { model.fileQueueWakes().wake(queue); }
