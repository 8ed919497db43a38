// A template node: one filename template definition placed under a hot
// folder, with its fail folder and its actions in execution order (it owns
// them). Added to its folder with the definition's name as node name.
#pragma once

#include "model/flow/FlowNode.h"
#include "model/xml/KeptXml.h"

class ActionNodeBase;
class filenameTemplateType;

class templateType : public FlowNode {
 public:
  templateType() : FlowNode(nodeTypeTemplate) {}

  NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const override;
  // The extraction rules of its definition and the state of its fail folder.
  QString getInfoText() const override;
  void check(CErrorCheck& check) override;

  // The actions in execution order.
  std::vector<ActionNodeBase*> actions() const;
  // Where a file of this template named `name` goes when it fails.
  QString failFileFor(const QString& name) const { return (failfolder + name).left(499); }

  filenameTemplateType* filenameTemplate = nullptr;  // owned by the filename template list
  int orderNumber = 0;  // renumbered 1, 2, ... across all flows before every save
  QString failfolder;   // ends with a separator when set; empty = none
  int expanded = 1;
  int statusid = -1;

  // An action whose type this program does not know: not run, but written
  // back as read, before the known action it stood before.
  struct UnknownAction {
    std::size_t knownBefore = 0;  // known actions listed before it
    KeptElement element;
  };
  std::vector<UnknownAction> unknownActions;

 private:
  templateType(const templateType& other) : FlowNode(other), filenameTemplate(other.filenameTemplate),
      failfolder(other.failfolder), expanded(other.expanded), statusid(other.statusid),
      unknownActions(other.unknownActions) {}
};

// True when action `a` stays before a new action `b` in a template's list.
bool actionStaysBefore(const ActionNodeBase& a, const ActionNodeBase& b);
