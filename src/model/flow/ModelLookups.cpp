/*
 * Searches the model's Quorvane lists from the end under quorvaneListsLock. The lock is released
 * on return, so an index found here holds only while the list stays unchanged.
 */
#include "model/flow/ModelLookups.h"

#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"

namespace {

// Gives the highest index whose record passes the test, or -1, which is also the answer for an
// empty list. The caller holds the lock.
template <class List, class Test>
int lastIndexOf(const List& list, Test test) {
  for (int i = int(list.size()) - 1; i >= 0; --i) {
    if (test(*list[std::size_t(i)])) return i;
  }
  return -1;
}

}  // namespace

int findStatusCodeIndex(FlowModel& model, int id) {
  // Id -1 is answered without a search, so callers can tell it from an id that no record has (-2).
  if (id == -1) return -1;
  std::lock_guard lock(model.quorvaneListsLock);
  const int index = lastIndexOf(model.statusCodes, [&](const statusCodeType& code) { return code.id == id; });
  return index == -1 ? -2 : index;
}

int findServerFolderIndex(FlowModel& model, int id) {
  std::lock_guard lock(model.quorvaneListsLock);
  return lastIndexOf(model.projectGroups, [&](const serverFolderType& group) { return group.id == id; });
}

int findServerFolderByName(FlowModel& model, const QString& name, const FlowGroup* flow) {
  std::lock_guard lock(model.quorvaneListsLock);
  return lastIndexOf(model.projectGroups, [&](const serverFolderType& group) {
    // Without a flow the name alone decides.
    return group.name.compare(name, Qt::CaseInsensitive) == 0 && (!flow || isInFlow(*flow, group));
  });
}

ProjectType& findProjectByCode(FlowModel& model, const QString& code) {
  std::lock_guard lock(model.quorvaneListsLock);
  const int index = lastIndexOf(model.projects, [&](const ProjectType& project) {
    return project.filename_text.compare(code, Qt::CaseInsensitive) == 0;
  });
  // The result is a reference and never null; a miss shows only as the model's nullProject.
  return index == -1 ? model.nullProject : *model.projects[std::size_t(index)];
}

ProjectType& findProjectById(FlowModel& model, int id) {
  std::lock_guard lock(model.quorvaneListsLock);
  const int index = lastIndexOf(model.projects, [&](const ProjectType& project) { return project.id == id; });
  return index == -1 ? model.nullProject : *model.projects[std::size_t(index)];
}

serverFolderType* getServerFolder(FlowModel& model, const ProjectType& project) {
  const int index = findServerFolderIndex(model, project.project_group_id);
  return index == -1 ? nullptr : model.projectGroups[std::size_t(index)].get();
}
