// The action of kind 4: split a PDF into pages.
#pragma once

#include "actions/ActionNode.h"

namespace actions {

// Holds the settings of one split action and does the split in doAction.
class ASplit : public ActionNode {
 public:
  ASplit();
  // Gives a default-constructed node, not a clone of this one; taking over another node's settings
  // is the job of copy().
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<ASplit>(); }
  void copy(const ActionNode& other) override { copyAs<ASplit>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32794; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;

  bool replacePageNumber = true;
  QChar pageSeparator = QLatin1Char('-');
  bool multiPageAll = true;
  bool renameSingle = true;
  // Number handed to makeSplitEngine: 0, 1 or 2; any other value throws there.
  int splitter = 0;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

}  // namespace actions
