/*
 * Edits a folder's mail-fetch settings through copy_ and can try them out before they are stored.
 * onInit loads the copy, the settings sheet changes it, runFetch hands a snapshot of it to a
 * background worker, and onKillActive writes it to the folder or removes the stored attributes. A
 * folder counts as fetching when those attributes are present; the page keeps no separate flag.
 * One fetch runs at a time, and its end comes back through fetchEnded.
 */
#include "dialogs/mail/CFetchMailPage.h"

#include "app/CWException.h"
#include "dialogs/mail/CGetEmailPage.h"
#include "dialogs/presenters/Prompts.h"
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
      folder_(folder), prompts_(prompts), services_(std::move(services)),
      fetch_({{}, [this](const QString& failure) { fetchEnded(failure); }}) {}

// The worker goes first: the page going aborts a fetch still running.
CFetchMailPage::~CFetchMailPage() = default;

void CFetchMailPage::onInit() {
  // Shown again for another folder: nothing of the last one is kept.
  fetch_.stop();
  // Must follow the stop, because the worker's job uses a bare pointer to this fetcher, which was
  // made for the folder shown before.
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
  const bool idle = !fetch_.running();
  for (const int button : {testButton, testEmlButton}) setEnabled(button, services_.mail.has_value() && idle);
  setEnabled(openEmlButton, services_.mail && services_.chooseEmlFiles && idle);
}

void CFetchMailPage::runFetch(FetchMode mode, const QStringList& files) {
  if (!services_.mail || fetch_.running()) return;
  // The page's own fetcher tests whether processing runs or not.
  if (!fetcher_) fetcher_ = std::make_unique<CFetchEmail>(*folder_, *services_.mail, FetchUse::dialog);
  // Settings and files are captured by value, so changes made in the settings sheet during a fetch
  // do not reach it.
  fetch_.start([fetcher = fetcher_.get(), settings = copy_, mode, files](const DialogWork& work) {
    // Turns a stop request into fetcher->stop, even one made before this line, since a
    // stop_callback then runs at once.
    const std::stop_callback abortFetch(work.stopToken(), [fetcher] { fetcher->stop(false); });
    return fetcher->test(settings, mode, files);
  });
  enableButtons();
}

void CFetchMailPage::fetchEnded(const QString& failure) {
  enableButtons();
  refreshForm();
  if (!failure.isEmpty()) prompts_.message(failure);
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
      // The sheet edits copy_ by reference and lives on the stack, so runSheet must not return
      // before the sheet is closed.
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
  // The folder-list lock is dropped while the question is open, so the operator's answer does not
  // hold up other users of the list, and is taken again for the removal. Answering no changes
  // nothing.
  lock.unlock();
  if (!prompts_.askYesNo(QStringLiteral("Email settings will be deleted if email is not enabled"))) return false;
  lock.lock();
  removeFetchAttributes(folder.keptAttributes);
  return true;
}

}  // namespace dialogs
