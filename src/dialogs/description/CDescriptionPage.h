// "Set Description" (458, sheet "Description"): an element's description
// (the balloon tooltip of the diagram and trees) and display text, with the
// User Icons page for folders, actions and virtual actions and the Web link
// page for a flow.
#pragma once

#include "dialogs/presenters/CToolTipSheetPage.h"

#include <functional>
#include <memory>

class FlowGroup;
class FlowNode;

namespace dialogs {

class CToolTipDlg;
class Prompts;
class UserIconFolder;

class CDescriptionPage final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdDescription = 458;
  static constexpr int descriptionEdit = 1310, displayTextEdit = 1185;
  static constexpr int maxDescriptionLength = 500;

  // `icons`: the program's icon collection (the User Icons page, whose Add
  // waits under a window `runDialog` runs).
  CDescriptionPage(FlowNode& element, const UserIconFolder& icons, Prompts& prompts,
                   const std::function<int(CToolTipDlg&)>& runDialog);
  ~CDescriptionPage() override;

  void onInit() override;
  void onOK() override;
  // The extra page (User Icons or Web link); null for none.
  CToolTipPage* extraPage() const { return extra_.get(); }
  // Cancel is gone once the element's own icon file was deleted.
  bool cancelAllowed() const;

 private:
  FlowNode& element_;
  // The element's display-text field and its length; null for none.
  QString* displayText_ = nullptr;
  int displayLength_ = 0;
  std::unique_ptr<CToolTipPage> extra_;
};

// "Web link" (535): a flow's link text and address.
class CWebLinkPage final : public CToolTipPage {
 public:
  static constexpr int pageIdWebLink = 535;
  static constexpr int textEdit = 1185, urlEdit = 1186;

  explicit CWebLinkPage(FlowGroup& flow);
  void onInit() override;
  void onOK() override;

 private:
  FlowGroup& flow_;
};

struct ActionSheetHost;

// Runs the sheet on `element` from page `startPage` (1: the extra page);
// true when the element changed: the sheet ended with OK, or it was
// cancelled after the element's own icon file was deleted (the element is
// then left without an icon).
bool describeElement(FlowNode& element, ActionSheetHost& host, int startPage = 0);

}  // namespace dialogs
