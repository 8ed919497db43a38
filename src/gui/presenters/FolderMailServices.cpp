/*
 * Fills the service structs of the Alert and Fetch Mail pages from the backend, the prompts and
 * the view's dialogs. fill() only installs hooks; the settings, the model and the mail environment
 * are read when a hook runs. A source that is null then leaves its fields as the caller passed
 * them.
 */
#include "gui/presenters/FolderMailServices.h"

#include "dialogs/folders/FolderDialogHooks.h"
#include "dialogs/mail/CAlertPage.h"
#include "dialogs/mail/CFetchMailPage.h"
#include "dialogs/presenters/Prompts.h"
#include "engine/AlertSoundPlayer.h"
#include "engine/FolderAlertSender.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

#include <algorithm>

namespace gui {

namespace {

// The number of `folder` in the folder list, from 1; 0 when it is not there.
int folderNumber(FlowModel& model, const FolderNode* folder) {
  // Held until the position is computed, since the iterators are valid only while the list stays
  // unchanged.
  std::lock_guard lock(model.foldersLock);
  const auto& folders = model.folders();
  const auto at = std::find_if(folders.begin(), folders.end(), [folder](const auto& f) { return f.get() == folder; });
  // The folder at offset 2 gets number 3, which leaves 0 free to mean "not in the list".
  return at == folders.end() ? 0 : int(at - folders.begin()) + 1;
}

}  // namespace

FolderMailServices::FolderMailServices(FrameBackend& backend, dialogs::Prompts& prompts, View view)
    : backend_(backend), prompts_(prompts), view_(std::move(view)) {}

void FolderMailServices::fillAlert(dialogs::AlertPageServices& services) {
  if (const RootSettings* settings = backend_.rootSettings()) {
    services.defaults = alertDefaultsFrom(*settings);
    services.mailAvailable = !settings->alertMail.server.isEmpty();
    // SMS counts as available only with both a user name and a password; mail needs just a server.
    services.smsAvailable = !settings->alertsmsusername.isEmpty() && !settings->alertsmspassword.isEmpty();
  }
  if (FlowModel* model = backend_.flowModel()) services.alerts = model->alertServices();
  services.sendQueuedSms = [this](const std::stop_token& cancel) { return backend_.sendQueuedSms(cancel); };
  services.runDialog = view_.runDialog;
  services.sounds = backend_.soundPlayer();
}

void FolderMailServices::fillFetchMail(dialogs::FetchMailServices& services) {
  if (const std::shared_ptr<MailEnvironment> mail = backend_.mailEnvironment()) services.mail = *mail;
  services.runSheet = view_.runSheet;
  services.chooseFolder = [this](int currentId) -> std::optional<int> {
    // Asked again at each choice, because the callback runs later than the filling.
    FlowModel* model = backend_.flowModel();
    if (!model) return std::nullopt;
    FolderNode* chosen = view_.chooseFolder(emailReceiveStruct::resolveFolder(*model, currentId));
    if (!chosen) return std::nullopt;
    // A cancelled choice gives no value, while a chosen folder that is missing from the list gives
    // 0, so callers must tell the two apart.
    return folderNumber(*model, chosen);
  };
  services.chooseEmlFiles = [this](const QString& start) {
    return prompts_.chooseFiles(QStringLiteral("Open EML files"), QStringLiteral("EML (*.eml)"), start);
  };
}

void FolderMailServices::fill(dialogs::FolderDialogHooks& hooks) {
  // Both hooks capture `this`, so this object must outlive them.
  hooks.alertServices = [this](dialogs::AlertPageServices& services) { fillAlert(services); };
  hooks.fetchMailServices = [this](dialogs::FetchMailServices& services) { fillFetchMail(services); };
}

}  // namespace gui
