// What an action's configuration check reads besides the action itself: its
// template node and filename template, the source folder that holds the
// template, and the template's actions in order.
#pragma once

#include <QString>

#include <vector>

class ActionNodeBase;
class CErrorCheck;
class FlowModel;
class FolderNode;
class filenameTemplateType;
class templateType;

namespace actions {

class ActionNode;

struct CheckContext {
  explicit CheckContext(const ActionNode& action);

  templateType* node = nullptr;                      // null for an action outside a template
  const filenameTemplateType* definition = nullptr;  // its filename template
  FolderNode* source = nullptr;                      // the folder that holds the template
  std::vector<ActionNodeBase*> actions;              // the template's actions in order

  bool extractsProjectCode() const;
  bool extractsProjectGroup() const;
  bool extractsItemCode() const;
  bool fieldsCanOverlap() const;
  bool usesRegularExpression() const;
  QString extensionPattern() const;
  int sourceMirror() const;  // 0 mirror, 2 leave file, 3 leave file and do not copy
  bool isLast(const ActionNodeBase& action) const;
};

// The status code's name at `index` of the model's list; empty when none.
QString statusNameAt(FlowModel& model, int index);
// The project group's name at `index`; empty when none.
QString projectGroupNameAt(FlowModel& model, int index);

}  // namespace actions
