// What the dialogs of the node commands (the action sheet, the description
// sheet) need of the window: the loaded model and settings, the window's
// runner and prompts, the folder list, the check, the save and the SMS test.
#include "gui/mainframe/CMainFrame.h"

#include "app/ProgramPaths.h"
#include "dialogs/forms/ModelessDialog.h"
#include "dialogs/messages/CMessageDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/ErrorListWindow.h"
#include "gui/presenters/DialogPhotoshop.h"
#include "gui/shared/FrameBackend.h"
#include "indesign/CInDesign.h"
#include "indesign/InDesignWorker.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/SettingsFile.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "standins/DistillerProfiles.h"

#include <QCoreApplication>

namespace gui {

namespace {

// The PDF Profile page waits at most this long for each InDesign answer.
constexpr std::chrono::milliseconds presetCallLimit{10'000};

}  // namespace

std::optional<dialogs::ActionSheetHost> CMainFrame::nodeDialogHost() {
  FlowModel* model = backend_.flowModel();
  SettingsFile* file = backend_.settingsFile();
  if (!model || !file) return std::nullopt;
  dialogs::ActionSheetHost host{*model, file->metaFields(), file->draft(), *dialogRunner_, *prompts_, this};
  host.simpleMode = backend_.simpleMode();
  host.processingOn = backend_.schedulerRunning();
  host.chooseFolder = [this](FolderNode* current, int mode) { return chooseFolder(current, mode, true); };
  // The edited node is checked at once, so its red mark goes (or the whole
  // check shows why it stays); the gate checks everything before the next pass.
  host.recheck = [this](FlowNode& node) {
    backend_.checkConfiguration();
    if (backend_.recheckNode(node)) {
      showConfigurationCheck();
    } else if (errorList_) {
      errorList_->dropLinesOf(&node);
    }
  };
  host.saveSettings = [this] {
    flowView_->storePositions();
    saver_.save();
  };
  host.sendSms = [this](const QStringList& recipients, const QString& text, const std::stop_token& cancel) {
    backend_.sendTestSms(recipients, text, cancel);
  };
  host.mail = backend_.mailEnvironment();
  host.userIconsFolder = backend_.userIconsFolder();
  host.waitFiles = backend_.waitingFiles();
  host.projectsFile = backend_.projectsFile();
  host.pitstopResources = backend_.pitstopResources();
  host.distillerProfiles = [] {
    const platform::IniProfile registry(platform::joinPath(platform::programFolder(), QStringLiteral("registry.ini")));
    return platform::standin::DistillerProfiles::fromRegistry(registry).names();
  };
  // The presets come over a connection of the page's own (the worker's
  // belongs to its thread), in calls bounded by the time limit below.
  InDesignEnvironment inDesign = inDesignEnvironmentFor(
      ProgramPaths::forFolder(start_.programFolder, QCoreApplication::applicationFilePath()), profile_, nullptr);
  if (!start_.inDesignStandin.isEmpty()) inDesign.launch.program = start_.inDesignStandin;
  inDesign.launch.callTimeout = presetCallLimit;
  host.pdfPresets = [inDesign] {
    CInDesign worker(inDesign);
    return worker.getPdfPresets();
  };
  host.photoshopWorker = [this] {
    return dialogPhotoshopWorker(backend_, start_.programFolder, profile_, start_.photoshopStandin);
  };
  auto messageWindow = std::make_shared<dialogs::ModelessDialog>();
  host.messageWindow = [this, messageWindow](const QString& text) {
    if (text.isEmpty()) {
      messageWindow->close();
    } else {
      messageWindow->open(std::make_unique<dialogs::CMessageDlg>(text), *prompts_, this);
    }
  };
  return host;
}

}  // namespace gui
