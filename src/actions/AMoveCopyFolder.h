// The action of kind 3: move or copy to a folder, optionally waiting for a status code.
#pragma once

#include "actions/ActionNode.h"

namespace actions {

class AMoveCopyFolder : public ActionNode {
 public:
  explicit AMoveCopyFolder(bool copyFlag = true, bool waitForStatusVariant = false);
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AMoveCopyFolder>(true, waitForStatus); }
  void copy(const ActionNode& other) override { copyAs<AMoveCopyFolder>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override;
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;
  void getGroupText(QString& text) const override;
  // With `enablestatuswait`: files wait until `statuswaitid` is stored for their item.
  bool waitsForInternalStatus(int statusId) const override;

  int waitStatusId = -1;  // its index is ActionNodeBase::waitStatusIndex
  int waitActivate = 0;
  bool processActivated = false;
  int activateStatusId = -1;
  int activateStatusIndex = -1;  // resolved by the check
  int waitActivateSelect = 0;
  KeptAttributes email;  // the e-mail settings record's attributes, as read

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
  void linkKind(FlowModel& model) override;
};

}  // namespace actions
