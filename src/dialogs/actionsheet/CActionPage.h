// The sheet of an action: its first page is the kind's page (a subclass, or
// this base alone for kinds whose page comes later), then the common pages
// in the order of actionSheetPages. Every page edits one work copy of the
// action; only OK copies it into the model, into the edited action or into
// a new action placed in the template, and the files in work of the
// template follow (ActionShift.h). The base holds what every kind page
// shares: destination folder, project group and the page-number position
// fields, each shown by the kind's capabilities.
#pragma once

#include "dialogs/CToolTipSheetPage.h"
#include "dialogs/actionsheet/ActionPageOrder.h"

#include "model/settings/MetaFields.h"

#include <memory>
#include <optional>
#include <vector>

class FlowNode;
class FolderNode;
class templateType;

namespace actions {
class ActionNode;
}

namespace dialogs {

struct ActionSheetHost;
class RunnerSubDialogs;
class SubDialogs;

// What a page asked for that reaches beyond the work copy; carried out only
// when the sheet ends with OK, so Cancel leaves the model as it was.
struct ActionSheetPending {
  // Custom metadata ids deleted: their uses go from every action, rule and
  // prefix entry.
  std::vector<int> removedMetaIds;
  // The custom part of the metadata field list as the Meta Data page left it.
  std::optional<std::vector<metaFieldType>> customFields;
  // The action's rename counter goes back to 0.
  bool resetCounter = false;
};

class CActionPage : public CToolTipSheetPage {
 public:
  static constexpr int browseButton = 1031, folderName = 1034;
  static constexpr int noGroupRadio = 1069, setGroupRadio = 1070, prefixGroupRadio = 1071, templateGroupRadio = 1072;
  static constexpr int groupButton = 1170, groupName = 1171, prefixesButton = 1198;

  // `context`: the template for a new action, else the action itself.
  // `work`: a new action of the kind (its constructor's defaults). The
  // kind's own controls follow the shared ones on the first page.
  CActionPage(FlowNode& context, std::unique_ptr<actions::ActionNode> work, int pageId,
              std::vector<ControlSpec> kindControls, ActionSheetHost& host);
  ~CActionPage() override;

  // Builds the pages, runs the sheet and commits on OK: IDOK or IDCANCEL.
  int DoModal();
  // The pages of the sheet (DoModal builds them; tests call it alone).
  void buildPages();
  const std::vector<ActionSheetPage>& pageOrder() const { return order_; }
  // The page of an entry of the order; null when it is not built yet.
  CToolTipPage* pageFor(ActionSheetPage page) const;
  // OK's step after every page stored its fields: the work copy into the
  // model, the files in work, the check and the save. The action in the model.
  actions::ActionNode& commit();

  actions::ActionNode& work() { return *work_; }
  templateType& fileTemplate() const { return *template_; }
  // The action being edited; null while a new one is made.
  actions::ActionNode* target() const { return target_; }
  ActionSheetHost& host() const { return host_; }
  ActionSheetPending& pending() { return pending_; }

  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  void updateRules() override;
  QString getToolTipText(int controlId) const override;
  // Radios 1069-1072: `setprojectgroup` and the destination prefix list's use.
  virtual void onProcessModeChanged(int radioId);

 protected:
  // The kind's further pages (Wait, Email); null for none.
  virtual std::unique_ptr<CToolTipPage> makeKindPage(ActionSheetPage page);
  // Runs the folder picker at `current`; null when cancelled.
  FolderNode* chooseFolder(FolderNode* current);
  bool hasCapability(unsigned bit) const;
  // The nested dialogs of the kind's buttons: the host's, else the window's runner.
  SubDialogs& subDialogs();

 private:
  std::unique_ptr<CToolTipPage> makePage(ActionSheetPage page);
  void applyPending();
  void showDestination();
  void showProjectGroup();

  ActionSheetHost& host_;
  std::unique_ptr<actions::ActionNode> work_;
  templateType* template_ = nullptr;
  actions::ActionNode* target_ = nullptr;
  std::vector<ActionSheetPage> order_;
  std::vector<std::pair<ActionSheetPage, std::unique_ptr<CToolTipPage>>> pages_;
  ActionSheetPending pending_;
  // The dialogs the Rename page opens run through the window's runner.
  std::unique_ptr<RunnerSubDialogs> subDialogs_;
  bool built_ = false;
};

// The sheet caption and the first name of a new action: the kind's move
// name for a move, else its display name.
QString actionSheetCaption(const actions::ActionNode& action);

}  // namespace dialogs
