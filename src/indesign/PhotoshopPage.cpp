/*
 * Edits a copy of the action's settings while a second thread waits for Photoshop and then fills
 * the lists. Both threads reach the controls and the copy under one mutex. Hooks are called with a
 * snapshot after the mutex is released, so a hook may call back into the page. The action itself
 * changes when OnOK copies the edits back.
 */
#include "indesign/PhotoshopPage.h"

#include "actions/AConvert.h"
#include "app/Logs.h"
#include "indesign/CPhotoShop.h"
#include "indesign/PhotoshopFormats.h"

#include <algorithm>

PhotoshopPage::PhotoshopPage(actions::AConvert& action, std::shared_ptr<CPhotoShop> worker, Hooks hooks)
    : action_(action), working_(std::make_unique<actions::AConvert>()), worker_(std::move(worker)),
      hooks_(std::move(hooks)) {
  working_->copy(action_);
}

// The event must be set before the join, or the join could wait for as long as Photoshop takes to
// start. Without OnInitDialog there is no thread to join.
PhotoshopPage::~PhotoshopPage() {
  closing_.set();
  if (waiting_.joinable()) waiting_.join();
}

PhotoshopPage::Controls PhotoshopPage::controls() const {
  std::lock_guard guard(mutex_);
  return controls_;
}

// The starting state is reported before the thread exists, so it cannot arrive after the filled
// lists.
void PhotoshopPage::OnInitDialog() {
  worker_->setEnabled(true);
  worker_->start();
  {
    std::lock_guard guard(mutex_);
    controls_.starting = true;
  }
  if (hooks_.changed) hooks_.changed(controls());
  waiting_ = std::thread([this] { waitAndFill(); });
}

void PhotoshopPage::waitAndFill() {
  // The page may close before Photoshop is ready: then nothing is filled.
  if (platform::Event::waitAny({&worker_->readyEvent(), &closing_}) != 0) return;
  fillLists();
}

// Runs on the waiting thread. The message is composed under the lock but shown after it, since a
// message box may stay open for long and would block the other handlers.
void PhotoshopPage::fillLists() {
  QString message;
  Controls filled;
  {
    std::lock_guard guard(mutex_);
    controls_.starting = false;
    controls_.actionNames = worker_->actionNames();
    controls_.selectedAction = int(controls_.actionNames.indexOf(working_->filePath));
    const bool byPrefix = working_->destinationListInUse();
    // The stored name is not in the list. An empty name selects the first action; an unknown one
    // is reported unless prefixes supply the names. An empty list is reported in every mode.
    if (controls_.selectedAction < 0) {
      if (controls_.actionNames.isEmpty()) {
        message = QStringLiteral("No photoshop actions found");
      } else if (working_->filePath.isEmpty()) {
        controls_.selectedAction = 0;
      } else if (!byPrefix) {
        message = QStringLiteral("Profile not found %1").arg(working_->filePath);
      }
    }
    const actions::PhotoshopActionSettings& settings = working_->typeSettings<actions::PhotoshopActionSettings>();
    // The prefix choice wins over usePsAction, which is read here before applyActionMode
    // overwrites it.
    applyActionMode(byPrefix ? playPrefixAction : settings.usePsAction ? playNamedAction : playNoAction);
    controls_.formatNames.clear();
    for (const PhotoshopSaveFormat& format : photoshopSaveFormats) controls_.formatNames << QLatin1String(format.name);
    // A stored code without a row gives -1, which becomes row 0, BMP.
    controls_.selectedFormat = std::max(photoshopFormatIndex(std::uint32_t(settings.saveFormat)), 0);
    filled = controls_;
  }
  if (!message.isEmpty()) {
    writelog("%s", message);
    if (hooks_.messageBox) hooks_.messageBox(message);
  }
  if (hooks_.changed) hooks_.changed(filled);
}

void PhotoshopPage::applyActionMode(int controlId) {
  if (working_->destinationPrefixes) working_->destinationPrefixes->usePrefix = controlId == playPrefixAction;
  // Prefix mode sets this too, because photoshopAction looks at the prefixes only when usePsAction
  // is on.
  working_->typeSettings<actions::PhotoshopActionSettings>().usePsAction = controlId != playNoAction;
  controls_.actionMode = controlId;
  controls_.prefixesEnabled = controlId == playPrefixAction;
  controls_.actionListEnabled = controlId != playPrefixAction;
}

void PhotoshopPage::OnActionMode(int controlId) {
  Controls changed;
  {
    std::lock_guard guard(mutex_);
    applyActionMode(controlId);
    changed = controls_;
  }
  if (hooks_.changed) hooks_.changed(changed);
}

// A selection outside its list, such as -1, keeps the stored value. The format is saved as its
// class code, not as the row number.
void PhotoshopPage::OnOK(int selectedAction, int selectedFormat) {
  std::lock_guard guard(mutex_);
  if (selectedAction >= 0 && selectedAction < controls_.actionNames.size()) {
    working_->filePath = controls_.actionNames.at(selectedAction);
  }
  if (selectedFormat >= 0 && std::size_t(selectedFormat) < photoshopSaveFormats.size()) {
    const std::uint32_t code = photoshopFormatCode(photoshopSaveFormats[std::size_t(selectedFormat)]);
    working_->typeSettings<actions::PhotoshopActionSettings>().saveFormat = int(code);
  }
  action_.copy(*working_);
}
