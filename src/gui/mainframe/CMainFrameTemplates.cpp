// The filename-template dialogs the diagram opens: "Select filename
// template" (Add filename template, Edit of a template, a double click on a
// template box) and "Template order", through the window's runner and prompts.
#include "gui/mainframe/CMainFrame.h"

#include "controls/CPngImageList.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/templates/CSelectTemplateDlg.h"
#include "dialogs/templates/CTemplateOrderDlg.h"
#include "dialogs/templates/TemplateDialogContext.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

namespace gui {

void CMainFrame::connectTemplateDialogs() {
  CFlowView::Reporting& reporting = flowView_->reporting();
  reporting.selectTemplate = [this](FolderNode& folder, templateType* node) { return selectFilenameTemplate(folder, node); };
  reporting.orderTemplates = [this](FolderNode& folder) { return orderFilenameTemplates(folder); };
}

namespace {
// The diagram's table at the size of a combo's item, at the table's positions.
controls::CPngImageList templateIcons(const DiagramImages& table) {
  constexpr int side = 24;
  controls::CPngImageList icons(side, side);
  QImage blank(side, side, QImage::Format_RGB32);
  blank.fill(Qt::white);
  for (int index = 0; index < DiagramImages::count; ++index) {
    if (icons.addImage(table.image(index)) < 0) icons.addImage(blank);
  }
  return icons;
}

// Runs `run` with the dialogs' context: the model, the window's runner and
// prompts, and a save that takes the places of the boxes along.
int withTemplateContext(FrameBackend& backend, SettingsSaver& saver, CFlowView& view, dialogs::DialogRunner& runner, dialogs::Prompts& prompts,
                        QWidget* parent, const std::function<int(dialogs::TemplateDialogContext&)>& run) {
  FlowModel* model = view.model();
  const RootSettings* settings = backend.rootSettings();
  if (!model || !settings) return dialogs::IDCANCEL;
  dialogs::RunnerSubDialogs sub(runner, prompts, parent);
  const controls::CPngImageList icons = templateIcons(view.images());
  dialogs::TemplateDialogContext context{*model, sub, settings->simplemode, [&saver, &view] {
                                           view.storePositions();
                                           saver.save();
                                         }, {}, &icons};
  return run(context);
}
}  // namespace

bool CMainFrame::selectFilenameTemplate(FolderNode& folder, templateType* node) {
  const auto place = [this](FolderNode& at, filenameTemplateType& definition) {
    return flowView_->addFilenameTemplate(at, definition);
  };
  return withTemplateContext(backend_, saver_, *flowView_, *dialogRunner_, *prompts_, this,
                             [&](dialogs::TemplateDialogContext& context) {
                               dialogs::CSelectTemplateDlg dialog(context, folder, node, place);
                               return runFrameDialog(dialog);
                             }) == dialogs::IDOK;
}

bool CMainFrame::orderFilenameTemplates(FolderNode& folder) {
  return withTemplateContext(backend_, saver_, *flowView_, *dialogRunner_, *prompts_, this,
                             [&](dialogs::TemplateDialogContext& context) {
                               dialogs::CTemplateOrderDlg dialog(context, folder);
                               return runFrameDialog(dialog);
                             }) == dialogs::IDOK;
}

}  // namespace gui
