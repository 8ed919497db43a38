// The action of kind 0: upload to Quorvane.
#pragma once

#include "actions/ActionNode.h"

namespace actions {

// Holds the upload settings and serves both the move and the copy form; isCopy selects the command
// id and the move attribute. create() gives the copy form, the constructor's default.
class AMoveCopyQuorvane : public ActionNode {
 public:
  explicit AMoveCopyQuorvane(bool copyFlag = true);
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AMoveCopyQuorvane>(); }
  void copy(const ActionNode& other) override { copyAs<AMoveCopyQuorvane>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return isCopy ? 32791 : 32790; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;

  int timeout = 0;  // milliseconds (stored in seconds)
  bool toFail = false;
  // With 2, doAction posts metadata itself only when metadataMode is 1; with other values it calls
  // the post first.
  int uploadType = 2;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

}  // namespace actions
