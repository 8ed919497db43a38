/*
 * Finds an action's surroundings once, in the constructor, by following parent pointers from the
 * action to its template and on to the folder, and then answers questions about them. Where a
 * parent is missing or of another type, the pointers stay null and the queries fall back to false,
 * 0 or an empty text, so a check can ask without testing first.
 */
#include "actions/CheckContext.h"

#include "actions/ActionNode.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"

#include <algorithm>

namespace actions {

CheckContext::CheckContext(const ActionNode& action) {
  // The node type is tested before the static_cast, which verifies nothing itself.
  if (action.parent && action.parent->type == nodeTypeTemplate) {
    node = static_cast<templateType*>(action.parent);
    definition = node->filenameTemplate;
    actions = node->actions();
    if (node->parent && node->parent->type == nodeTypeFolder) source = static_cast<FolderNode*>(node->parent);
  }
}

// nopccheck and pnall are negative settings, hence the inversion. A missing definition still
// answers false.
bool CheckContext::extractsProjectCode() const { return definition && !definition->settings.nopccheck; }
bool CheckContext::extractsProjectGroup() const { return definition && definition->settings.pgcheck; }
bool CheckContext::extractsItemCode() const { return definition && !definition->settings.pnall; }
bool CheckContext::fieldsCanOverlap() const { return definition && definition->settings.canoverlap; }
bool CheckContext::usesRegularExpression() const { return definition && definition->settings.regularexpression; }
QString CheckContext::extensionPattern() const { return definition ? definition->settings.extension : QString(); }
int CheckContext::sourceMirror() const { return source ? source->settings.mirror : 0; }

// Compares addresses, not contents; outside a template the list is empty and no action is last.
bool CheckContext::isLast(const ActionNodeBase& action) const { return !actions.empty() && actions.back() == &action; }

QString statusNameAt(FlowModel& model, int index) {
  std::lock_guard lock(model.quorvaneListsLock);
  // The name is copied out while the lock is held, so the list may change afterwards without
  // affecting the result.
  return index >= 0 && index < int(model.statusCodes.size()) ? model.statusCodes[std::size_t(index)]->name : QString();
}

QString projectGroupNameAt(FlowModel& model, int index) {
  std::lock_guard lock(model.quorvaneListsLock);
  return index >= 0 && index < int(model.projectGroups.size()) ? model.projectGroups[std::size_t(index)]->name
                                                               : QString();
}

}  // namespace actions
