// The main window's Tools commands: the regular-expression test (modeless,
// one at a time), the process watchdog's dialog, the dialog monitor's and
// the activation of files; and the Help menu's support upload (modeless, one
// at a time) and upgrade download. When they open and what they start from
// is ToolCommands'.
#include "gui/mainframe/CMainFrame.h"

#include "controls/CPngImageList.h"
#include "dialogs/forms/ModelessDialog.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/tools/CActivateFilesDlg.h"
#include "dialogs/tools/CDownloadUpgradeDlg.h"
#include "dialogs/tools/CMonitorDialogsDlg.h"
#include "dialogs/tools/CMonitorProcessesDlg.h"
#include "dialogs/tools/CRegExTestDlg.h"
#include "dialogs/tools/CUploadFilesDlg.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/shared/FrameBackend.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/WindowSystem.h"

namespace gui {

void CMainFrame::openRegExTest() {
  if (!regExTest_) regExTest_ = std::make_unique<dialogs::ModelessDialog>();
  regExTest_->open(std::make_unique<dialogs::CRegExTestDlg>(), *prompts_, this);
}

void CMainFrame::openUploadFiles() {
  if (!uploadFiles_) uploadFiles_ = std::make_unique<dialogs::ModelessDialog>();
  uploadFiles_->open(std::make_unique<dialogs::CUploadFilesDlg>(toolCommands_.uploadSetup(), *prompts_), *prompts_,
                     this);
}

void CMainFrame::runUpgrade() {
  dialogs::CDownloadUpgradeDlg dialog(toolCommands_.upgradeSetup(), *prompts_,
                                      [this](const QString& text) { setStatusText(text); });
  runFrameDialog(dialog);
}

namespace {
// The activation tree's 16-pixel pictures: the folder, then the file types
// of the diagram's table in its order.
controls::CPngImageList activationTreeImages(const DiagramImages& table) {
  controls::CPngImageList images(16, 16);
  QImage blank(16, 16, QImage::Format_RGB32);
  blank.fill(Qt::white);
  auto add = [&](int index) {
    if (images.addImage(table.image(index)) < 0) images.addImage(blank);
  };
  add(DiagramImages::localFolder);
  for (int type = firstFileTypeImage; type <= otherFileTypeImage; ++type) add(type);
  return images;
}
}  // namespace

ToolCommands::View CMainFrame::toolCommandsView() {
  return {[this](RootSettings& settings) {
            dialogs::CMonitorProcessesDlg dialog(settings);
            runFrameDialog(dialog);
          },
          [this](const monitorDialogsType& settings) -> std::optional<monitorDialogsType> {
            platform::NoWindowSystem none;
            dialogs::RunnerSubDialogs subDialogs(*dialogRunner_, *prompts_, this);
            dialogs::CMonitorDialogsDlg dialog(settings, start_.windowSystem ? *start_.windowSystem : none, subDialogs);
            if (runFrameDialog(dialog) != dialogs::IDOK) return std::nullopt;
            return dialog.settings();
          },
          [this](FlowModel& model) {
            const controls::CPngImageList treeImages = activationTreeImages(flowView_->images());
            dialogs::CActivateFilesDlg dialog(model, *prompts_,
                                              {[this] { return chooseFolder(nullptr); },
                                               [this](const QString& text) { setStatusText(text); },
                                               [this](dialogs::CToolTipDlg& list) { runFrameDialog(list); },
                                               &treeImages});
            runFrameDialog(dialog);
          },
          [this] { saver_.save(); }};
}

}  // namespace gui
