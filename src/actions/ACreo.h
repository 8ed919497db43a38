// The action of kind 6: Creo file-name add-on.
#pragma once

#include "actions/ActionNode.h"

namespace actions {

// Declares no fields and overrides no attribute reader or writer; what it adds to ActionNode is
// the behaviour of doAction(), its check and its list text.
class ACreo : public ActionNode {
 public:
  ACreo();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<ACreo>(); }
  void copy(const ActionNode& other) override { copyAs<ACreo>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32797; }
  void check(CErrorCheck& check) override;
  QString getListText(const File& file) const override;
};

}  // namespace actions
