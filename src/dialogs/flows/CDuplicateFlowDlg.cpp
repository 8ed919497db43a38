/*
 * Asks how the folders of a duplicated flow are to be treated, then lets duplicateFlow make the
 * copy in the model. Nothing is copied before OK, so copy() is null until then.
 */
#include "dialogs/flows/CDuplicateFlowDlg.h"

#include "app/CWException.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowTree.h"

namespace dialogs {

CDuplicateFlowDlg::CDuplicateFlowDlg(FlowModel& model, const FlowGroup& flow)
    : CToolTipDlg(dialogIdDuplicate, true, QStringLiteral("Duplicate Flow"),
                  {{clearFoldersRadio, ControlKind::radio, QStringLiteral("Clear Folders")},
                   {searchReplaceRadio, ControlKind::radio, QStringLiteral("Search && Replace folders")},
                   {searchEdit, ControlKind::edit, QStringLiteral("Search")},
                   {replaceEdit, ControlKind::edit, QStringLiteral("Replace")}}),
      model_(model), flow_(flow) {}

void CDuplicateFlowDlg::onOK() {
  const bool clear = checked(clearFoldersRadio);
  const bool replace = checked(searchReplaceRadio);
  // Tested ahead of the copying, so a missing choice is reported at the first radio.
  if (!clear && !replace) throwCode(clearFoldersRadio, "Please select an option");
  DuplicateOptions options;
  options.clearFolders = clear;
  // Search and replace texts are passed just for their own option; otherwise they keep the
  // defaults of DuplicateOptions.
  if (replace) {
    options.search = text(searchEdit);
    options.replace = text(replaceEdit);
  }
  // Keeps a plain pointer to the flow that duplicateFlow returned by reference; the dialog does
  // not own it.
  copy_ = &duplicateFlow(model_, flow_, options);
}

}  // namespace dialogs
