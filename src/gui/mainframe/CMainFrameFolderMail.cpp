// What the folder options' Alert and Fetch Mail pages reach through the
// window: the engine's alert services, SMS sending and sound player, the mail
// workers' environment, the Get Email sheet's runner, the folder list as its
// folder picker and the chooser of .eml files.
#include "gui/mainframe/CMainFrame.h"

#include "dialogs/Prompts.h"
#include "dialogs/SheetForm.h"
#include "dialogs/mail/CAlertPage.h"
#include "dialogs/mail/CFetchMailPage.h"
#include "engine/AlertSoundPlayer.h"
#include "engine/FolderAlertSender.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

#include <algorithm>

namespace gui {

namespace {

// The alert mail server of the Options sheet is set.
bool alertMailServerSet(const RootSettings& settings) {
  return !settings.alertMail.server.isEmpty();
}

// The number of `folder` in the folder list, from 1; 0 when it is not there.
int folderNumber(FlowModel& model, const FolderNode* folder) {
  std::lock_guard lock(model.foldersLock);
  const auto& folders = model.folders();
  const auto at = std::find_if(folders.begin(), folders.end(), [folder](const auto& f) { return f.get() == folder; });
  return at == folders.end() ? 0 : int(at - folders.begin()) + 1;
}

}  // namespace

void CMainFrame::fillFolderMailHooks(dialogs::FolderDialogHooks& hooks) {
  hooks.alertServices = [this](dialogs::AlertPageServices& services) {
    if (const RootSettings* settings = backend_.rootSettings()) {
      services.defaults = alertDefaultsFrom(*settings);
      services.mailAvailable = alertMailServerSet(*settings);
      services.smsAvailable = !settings->alertsmsusername.isEmpty() && !settings->alertsmspassword.isEmpty();
    }
    if (FlowModel* model = backend_.flowModel()) services.alerts = model->alertServices();
    services.sendQueuedSms = [this](const std::stop_token& cancel) { return backend_.sendQueuedSms(cancel); };
    services.runDialog = [this](dialogs::CToolTipDlg& dialog) { return runFrameDialog(dialog); };
    services.sounds = backend_.soundPlayer();
  };
  hooks.fetchMailServices = [this](dialogs::FetchMailServices& services) {
    if (const std::shared_ptr<MailEnvironment> mail = backend_.mailEnvironment()) services.mail = *mail;
    services.runSheet = [this](dialogs::CToolTipSheetPage& sheet) {
      dialogs::runSheet(sheet, *dialogRunner_, *prompts_, this);
    };
    services.chooseFolder = [this](int currentId) -> std::optional<int> {
      FlowModel* model = backend_.flowModel();
      if (!model) return std::nullopt;
      FolderNode* chosen = chooseFolder(emailReceiveStruct::resolveFolder(*model, currentId));
      if (!chosen) return std::nullopt;
      return folderNumber(*model, chosen);
    };
    services.chooseEmlFiles = [this](const QString& start) {
      return prompts_->chooseFiles(QStringLiteral("Open EML files"), QStringLiteral("EML (*.eml)"), start);
    };
  };
}

}  // namespace gui
