// The Duplicate Flow dialog (253): the copy's folders are either all the
// no-folder node ("Clear Folders") or the flow's folders with a text of
// their paths replaced ("Search && Replace folders"). OK adds the copy,
// "Duplicate of " and the flow's name, to the root.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

class FlowGroup;
class FlowModel;

namespace dialogs {

class CDuplicateFlowDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdDuplicate = 253;
  static constexpr int clearFoldersRadio = 1371;
  static constexpr int searchReplaceRadio = 1372;
  static constexpr int searchEdit = 1175;
  static constexpr int replaceEdit = 1174;

  CDuplicateFlowDlg(FlowModel& model, const FlowGroup& flow);
  // Neither option chosen: "Please select an option" at the first.
  void onOK() override;
  // After OK: the new flow.
  FlowGroup* copy() const { return copy_; }

 private:
  FlowModel& model_;
  const FlowGroup& flow_;
  FlowGroup* copy_ = nullptr;
};

}  // namespace dialogs
