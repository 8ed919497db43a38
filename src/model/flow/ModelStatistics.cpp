/*
 * Gives the statistics access to the model by number, looking each node up again on every call. No
 * numbers are stored, so they hold only while the lists keep their order.
 */
#include "model/flow/ModelStatistics.h"

#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

int ModelStatistics::folderCount() const { return int(model_.folders().size()); }

FolderNode& ModelStatistics::folder(int folderNumber) const {
  // Folder numbers start at 1, so number 1 is index 0; template and action numbers are used as
  // indexes unchanged.
  return *model_.folders().at(std::size_t(folderNumber - 1));
}

bool ModelStatistics::folderInUse(int folderNumber) const { return folder(folderNumber).inUse > 0; }

statsType& ModelStatistics::folderStats(int folderNumber) { return folder(folderNumber).stats; }

int ModelStatistics::templateCount(int folderNumber) const { return int(folder(folderNumber).children().size()); }

int ModelStatistics::actionCount(int folderNumber, int templateNumber) const {
  return int(folder(folderNumber).children().at(std::size_t(templateNumber))->children().size());
}

statsType& ModelStatistics::actionStats(int folderNumber, int templateNumber, int actionNumber) {
  FlowNode* templateNode = folder(folderNumber).children().at(std::size_t(templateNumber));
  // The cast is not checked, so the number must belong to an action node; forEachAction tests the
  // type before the same cast.
  return static_cast<ActionNodeBase*>(templateNode->children().at(std::size_t(actionNumber)))->stats;
}

void ModelStatistics::forEachAction(
    const std::function<void(int folderNumber, int templateNumber, int actionNumber, statsType&)>& visit) {
  // Folders come once each, in the folder list's numbering, whichever flows show them.
  for (int number = folderCount(); number >= 1; --number) {
    const auto& templates = folder(number).children();
    for (int t = int(templates.size()) - 1; t >= 0; --t) {
      const auto& actions = templates[std::size_t(t)]->children();
      for (int a = int(actions.size()) - 1; a >= 0; --a) {
        // Other nodes are skipped but keep their place in the count, so the numbers passed on fit
        // actionStats.
        if (actions[std::size_t(a)]->getType() != nodeTypeAction) continue;
        visit(number, t, a, static_cast<ActionNodeBase*>(actions[std::size_t(a)])->stats);
      }
    }
  }
}
