// The action of kind 1: publish to Korvenda.
#pragma once

#include "actions/ActionNode.h"
#include "actions/korvenda/KorvendaPublication.h"

class QDateTime;

namespace actions {

struct korvendaStruct;

class AKorvendaPublish : public ActionNode {
 public:
  AKorvendaPublish();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AKorvendaPublish>(); }
  void copy(const ActionNode& other) override { copyAs<AKorvendaPublish>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32961; }
  void check(CErrorCheck& check) override;
  QString getListText(const File& file) const override;

  KeptAttributes korvenda;  // the page-flip settings record's attributes, as read

  // The publication for a file: the settings of the matching prefix entry or
  // the action's own, with title, language, pages and times worked out.
  // Throws CWException with the action's errors.
  KorvendaPublication publication(const File& file, const QDateTime& now) const;

 protected:
  korvendaStruct settingsFor(const File& file) const;
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

}  // namespace actions
