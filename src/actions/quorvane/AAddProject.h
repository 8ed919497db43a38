// The action of kind 5: add a new Quorvane project.
#pragma once

#include "actions/ActionNode.h"

class serverFolderType;

namespace actions {

class AAddProject : public ActionNode {
 public:
  AAddProject();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AAddProject>(); }
  void copy(const ActionNode& other) override { copyAs<AAddProject>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32795; }
  QString getListText(const File& file) const override;

  // `pagerange`: where the custom view's pages come from.
  enum PageRange : int { pageRangeFromPdf = 0, pageRangeFromWaitingFiles = 1, pageRangeToMaxPage = 2 };

  bool checkProjectGroup = true;
  int pageRange = 0;
  int customViewId = 5;
  int areaId = 5;
  int maxPage = 100;
  int waitTime = 1;
  bool useCustomView = false;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;

 private:
  // The project is not known yet: one file of the project asks Quorvane for
  // it (a NEWPROJECT package entry, or the custom-view document), every file
  // of it waits for it (wait type 5).
  bool requestProject(File& file, const serverFolderType& group);
};

}  // namespace actions
