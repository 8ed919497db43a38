// The sheet of an action: its first page is the kind's page (a subclass, or
// this base alone for kinds whose page comes later), then the common pages
// in the order of actionSheetPages. Every page edits one work copy of the
// action; only OK copies it into the model, into the edited action or into
// a new action placed in the template, and the files in work of the
// template follow (ActionShift.h). The base holds what every kind page
// shares: destination folder, project group and the page-number position
// fields, each shown by the kind's capabilities.
#pragma once

#include "dialogs/actionpages/ActionPageOrder.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

#include "model/settings/MetaFields.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class FlowNode;
class FolderNode;
class templateType;

namespace actions {
class ActionNode;
class prefixListType;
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
  // A new waiting action, or one that waits for another status now: the
  // files of the source folder that wait for a status go back into work.
  bool releaseWaitingFiles = false;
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
  // Runs the folder list at `current`, limited by `mode` (CSelectFolderDlg's
  // selection modes); null when cancelled.
  FolderNode* chooseFolder(FolderNode* current, int mode = 0);
  // The dialogs a page opens (prefix lists, rename rules): the host's (tests),
  // else the window's runner, which reaches the folder list.
  SubDialogs& subDialogs();

  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  void updateRules() override;
  QString getToolTipText(int controlId) const override;
  // Radios 1069-1072: `setprojectgroup` and the destination prefix list's use.
  virtual void onProcessModeChanged(int radioId);
  // "Prefixes" (1198) of a kind page: the prefix list dialog on the work
  // copy's destination prefix list; a kind page overrides it to add a step.
  // True when the dialog ended with OK.
  virtual bool editPrefixList();
  // The prefix list dialog on `list` of the work copy: `allowed` the target
  // texts an entry may take (none: the kind's chooser), `onlyList` the
  // action's only-the-list switch. True when it ended with OK.
  bool runPrefixList(actions::prefixListType& list, const QStringList* allowed = nullptr, bool onlyList = false);

 protected:
  // The kind's further pages (Wait, Email); null for none.
  virtual std::unique_ptr<CToolTipPage> makeKindPage(ActionSheetPage page);
  bool hasCapability(unsigned bit) const;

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
  std::unique_ptr<RunnerSubDialogs> subDialogs_;
  bool built_ = false;
};

// The sheet caption and the first name of a new action: the kind's move
// name for a move, else its display name.
QString actionSheetCaption(const actions::ActionNode& action);

}  // namespace dialogs
