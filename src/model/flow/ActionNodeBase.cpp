/*
 * Gives the fallbacks an action kind inherits when it overrides nothing, and turns settings-file
 * type names into kind numbers.
 */
#include "model/flow/ActionNodeBase.h"

#include "app/CWException.h"
#include "model/flow/FolderNode.h"

#include <array>

bool ActionNodeBase::doAction(File& /*file*/, ActionEnvironment& /*environment*/) {
  throwW("%s cannot be run: this model was read without its action kinds", name);
}

QString ActionNodeBase::getListText(const File& /*file*/) const { return name; }

// Asks the derived kind through the virtual folderLinks(), so a kind without a destination yields
// null.
FlowNode* ActionNodeBase::getTargetNode(const File& /*file*/) const { return folderLinks().destination; }

int actionKindOfTypeName(const QString& typeName) {
  // Keep the size equal to the rows: a spare element would hold a null name and kind 0, which an
  // empty type name would match.
  static constexpr std::array<std::pair<const char*, int>, 10> kinds{{
      {"MoveCopyQuorvane", actionUploadQuorvane},
      {"Publish", actionPublish},
      {"XML2Quorvane", actionXmlToQuorvane},
      {"MoveCopyFolder", actionMoveCopyFolder},
      {"SplitFile", actionSplitFile},
      {"AddProject", actionAddProject},
      {"CREO", actionCreo},
      {"Prefix", actionPrefix},
      {"Convert", actionConvert},
      {"Import", actionImport},
  }};
  for (const auto& [name, kind] : kinds) {
    // Compares whole names: "movecopyfolder" gives 3, "MoveCopy" matches nothing.
    if (typeName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return kind;
  }
  return -1;
}
