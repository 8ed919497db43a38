#include "dialogs/mail/CFetchMailPage.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
#include "dialogs/mail/CGetEmailPage.h"
#include "mail/CFetchEmail.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MailFetchAttributes.h"

namespace dialogs {

CFetchMailPage::CFetchMailPage(FolderNode* const& folder, Prompts& prompts, FetchMailServices services)
    : CToolTipPage(pageIdFetchMail, QStringLiteral("Fetch Mail"),
                   {{enableCheck, ControlKind::check, QStringLiteral("Enable")},
                    {testButton, ControlKind::button, QStringLiteral("Test")},
                    {testEmlButton, ControlKind::button, QStringLiteral("Test eml")},
                    {settingsButton, ControlKind::button, QStringLiteral("Settings")},
                    {openEmlButton, ControlKind::button, QStringLiteral("Open EML files")}}),
      folder_(folder), prompts_(prompts), services_(std::move(services)) {}

// A fetch still running ends within the server's reply time-out.
CFetchMailPage::~CFetchMailPage() {
  if (fetch_.joinable()) fetch_.join();
}

void CFetchMailPage::onInit() {
  // Shown again for another folder: nothing of the last one is kept.
  if (fetch_.joinable()) fetch_.join();
  fetching_ = false;
  fetcher_.reset();
  copy_ = emailReceiveStruct();
  const FolderNode& folder = *folder_;
  std::lock_guard lock(services_.model->foldersLock);
  const bool fetches = emailReceiveStruct::isPresentIn(folder.keptAttributes);
  setChecked(enableCheck, fetches);
  if (fetches) copy_.readXML(folder.keptAttributes);
  enableButtons();
  setEnabled(settingsButton, bool(services_.runSheet));
}

void CFetchMailPage::enableButtons() {
  for (const int button : {testButton, testEmlButton}) setEnabled(button, services_.mail.has_value() && !fetching_);
  setEnabled(openEmlButton, services_.mail && services_.chooseEmlFiles && !fetching_);
}

void CFetchMailPage::runFetch(FetchMode mode, const QStringList& files) {
  if (!services_.mail || fetching_) return;
  // The page's own fetcher tests whether processing runs or not.
  if (!fetcher_) fetcher_ = std::make_unique<CFetchEmail>(*folder_, *services_.mail, FetchUse::dialog);
  fetching_ = true;
  enableButtons();
  fetch_ = std::thread([this, settings = copy_, mode, files] {
    failure_ = fetcher_->test(settings, mode, files);
    fetchEnded_.post();
  });
}

void CFetchMailPage::fetchEnded() {
  if (fetch_.joinable()) fetch_.join();
  fetching_ = false;
  enableButtons();
  refreshForm();
  if (!failure_.isEmpty()) prompts_.message(std::exchange(failure_, QString()));
}

void CFetchMailPage::onCommand(int id) {
  switch (id) {
    case testButton:
      runFetch(FetchMode::test);
      break;
    case testEmlButton:
      runFetch(FetchMode::testEml);
      break;
    case settingsButton: {
      CGetEmailPage sheet(copy_, *services_.model, services_.chooseFolder);
      services_.runSheet(sheet);
      break;
    }
    case openEmlButton:
      if (services_.chooseEmlFiles) {
        const QStringList files = services_.chooseEmlFiles(folder_->path());
        if (!files.isEmpty()) runFetch(FetchMode::openEml, files);
      }
      break;
    default:
      break;
  }
}

bool CFetchMailPage::onKillActive() {
  FolderNode& folder = *folder_;
  const bool enabled = checked(enableCheck);
  if (enabled && folder.isFtp()) throwW("Mail function is not available for ftp folders");
  std::unique_lock lock(services_.model->foldersLock);
  if (enabled) {
    writeFetchAttributes(copy_, folder.keptAttributes);
    return true;
  }
  if (!emailReceiveStruct::isPresentIn(folder.keptAttributes)) return true;
  lock.unlock();
  if (!prompts_.askYesNo(QStringLiteral("Email settings will be deleted if email is not enabled"))) return false;
  lock.lock();
  removeFetchAttributes(folder.keptAttributes);
  return true;
}

}  // namespace dialogs
