// What the dialogs of the node commands (the action sheet, the description
// sheet) need of the window: the loaded model and settings, the window's
// runner and prompts, the folder list, the check, the save and the SMS test.
#include "gui/CMainFrame.h"

#include "dialogs/Prompts.h"
#include "dialogs/description/CDescriptionPage.h"
#include "gui/CFlowView.h"
#include "gui/FrameBackend.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/SettingsFile.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "standins/DistillerProfiles.h"

namespace gui {

std::optional<dialogs::ActionSheetHost> CMainFrame::nodeDialogHost() {
  FlowModel* model = backend_.flowModel();
  SettingsFile* file = backend_.settingsFile();
  if (!model || !file) return std::nullopt;
  dialogs::ActionSheetHost host{*model, file->metaFields(), file->settings(), *dialogRunner_, *prompts_, this};
  host.simpleMode = backend_.simpleMode();
  host.processingOn = backend_.schedulerRunning();
  host.chooseFolder = [this](FolderNode* current, int mode) { return chooseFolder(current, mode, true); };
  // The check runs again before the next pass.
  host.recheck = [this](FlowNode&) { backend_.checkConfiguration(); };
  host.saveSettings = [this] {
    flowView_->storePositions();
    backend_.saveSettings();
  };
  host.sendSms = [this](const QStringList& recipients, const QString& text) { backend_.sendTestSms(recipients, text); };
  host.mail = backend_.mailEnvironment();
  host.userIconsFolder = backend_.userIconsFolder();
  host.waitFiles = backend_.waitingFiles();
  host.projectsFile = backend_.projectsFile();
  host.pitstopResources = backend_.pitstopResources();
  host.distillerProfiles = [] {
    const platform::IniProfile registry(platform::joinPath(platform::programFolder(), QStringLiteral("registry.ini")));
    return platform::standin::DistillerProfiles::fromRegistry(registry).names();
  };
  return host;
}

void CMainFrame::describeFlow(FlowGroup& flow) {
  std::optional<dialogs::ActionSheetHost> host = nodeDialogHost();
  if (!host || !dialogs::describeElement(flow, *host)) return;
  // The name may have changed: the Window menu and the tabs show it.
  rebuildFlowsMenu();
  flowView_->Refresh(CFlowView::clearOrdinary);
}

}  // namespace gui
