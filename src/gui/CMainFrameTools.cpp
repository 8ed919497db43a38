// The main window's Tools commands: the regular-expression test (modeless,
// one at a time), the process watchdog's dialog, the dialog monitor's and
// the activation of files.
#include "gui/CMainFrame.h"

#include "dialogs/ModelessDialog.h"
#include "dialogs/SubDialogs.h"
#include "dialogs/tools/CActivateFilesDlg.h"
#include "dialogs/tools/CMonitorDialogsDlg.h"
#include "dialogs/tools/CMonitorProcessesDlg.h"
#include "dialogs/tools/CRegExTestDlg.h"
#include "gui/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/WindowSystem.h"

namespace gui {

bool CMainFrame::runToolCommand(int id) {
  switch (id) {
    case mainRegExTest:
      if (!regExTest_) regExTest_ = std::make_unique<dialogs::ModelessDialog>();
      regExTest_->open(std::make_unique<dialogs::CRegExTestDlg>(), *prompts_, this);
      return true;
    case mainMonitorProcesses:
      // Its list is read by the scheduler's passes: changed only while processing is stopped.
      if (RootSettings* settings = backend_.rootSettings(); settings && !backend_.schedulerRunning()) {
        dialogs::CMonitorProcessesDlg dialog(*settings);
        runFrameDialog(dialog);
      }
      return true;
    case mainMonitorDialogs:
      // The scheduler's passes read the settings: changed only while processing is stopped.
      if (SettingsFile* file = backend_.settingsFile(); file && !backend_.schedulerRunning()) {
        platform::NoWindowSystem none;
        dialogs::RunnerSubDialogs subDialogs(*dialogRunner_, *prompts_, this);
        dialogs::CMonitorDialogsDlg dialog(file->monitorDialogs(), start_.windowSystem ? *start_.windowSystem : none,
                                           subDialogs);
        if (runFrameDialog(dialog) == dialogs::IDOK) file->setMonitorDialogs(dialog.settings());
      }
      return true;
    case mainActivateFiles:
      if (FlowModel* model = backend_.flowModel(); model && !backend_.schedulerRunning()) {
        dialogs::CActivateFilesDlg dialog(*model, *prompts_,
                                          {[this] { return chooseFolder(nullptr); },
                                           [this](const QString& text) { setStatusText(text); }});
        runFrameDialog(dialog);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace gui
