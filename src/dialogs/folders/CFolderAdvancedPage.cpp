/*
 * Edits a folder's settings for replacing, scanning, copying and uploading files. onInit loads
 * them and onOK stores them under a FolderRecordLock, with the flagFields table driving the check
 * boxes in both directions. The check for duplicates starts from the Check button or when OK
 * switches to replacing by codes. It is left to a hook, which gets deleteUnderWait as a callback
 * to run the deleting behind a wait dialog.
 */
#include "dialogs/folders/CFolderAdvancedPage.h"

#include "app/CWException.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/folders/FolderRecordLock.h"
#include "dialogs/messages/CWaitDlg.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FolderNode.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace dialogs {

namespace advancedpage {

using P = CFolderAdvancedPage;

// Decimal, not 1,048,576: a 5 in the field is stored as 5,000,000. Loading and storing must use
// the same factor.
constexpr std::uint64_t megabyte = 1'000'000;

// The check boxes and the flags they edit.
struct FlagField {
  int id;
  bool FolderSettings::* flag;
};
// onInit and onOK both loop over this table, so a new flag needs a row here and a control in the
// constructor, but no code of its own in either method.
constexpr FlagField flagFields[] = {
    {P::moveFailCheck, &FolderSettings::movefail},
    {P::recursiveCheck, &FolderSettings::recursive},
    {P::scanOnceCheck, &FolderSettings::recursivescanonce},
    {P::writeThroughCheck, &FolderSettings::writethrough},
    {P::resetCodesCheck, &FolderSettings::resetstoredstatuscodes},
    {P::resetCodesProjectCheck, &FolderSettings::resetstoredstatuscodespc},
    {P::extractFontsCheck, &FolderSettings::extractfonts},
    {P::ftpSizeCheck, &FolderSettings::ftpsizecheck},
    {P::hiddenFilesCheck, &FolderSettings::readhiddensystem},
};

// Looks exactly two levels down, at the children of the folder's children. Nodes that are not
// actions make the cast null and are skipped; one waiting action is enough.
bool waitsForStatus(const FolderNode& folder) {
  for (const FlowNode* t : folder.children()) {
    for (const FlowNode* child : t->children()) {
      const auto* action = dynamic_cast<const ActionNodeBase*>(child);
      if (action && action->waitsForStatusBeforeMove()) return true;
    }
  }
  return false;
}

}  // namespace advancedpage

// The page refers to the caller's folder pointer, so that pointer must outlive it and be non-null
// when the page is used. The hooks are the page's own, and each may be empty.
CFolderAdvancedPage::CFolderAdvancedPage(FolderNode* const& folder, FolderDialogHooks hooks)
    : CToolTipPage(pageIdAdvanced, QStringLiteral("Advanced"),
                   {{0, ControlKind::group, QStringLiteral("Replace")},
                    {processAllRadio, ControlKind::radio, QStringLiteral("Process all files completely")},
                    {replaceSameNameRadio, ControlKind::radio, QStringLiteral("Replace files with identical filenames")},
                    {replaceSameCodesRadio, ControlKind::radio,
                     QStringLiteral("Replace files that matches just project code and item code")},
                    {checkButton, ControlKind::button, QStringLiteral("Check"), Place::beside},
                    {0, ControlKind::group, {}},
                    {moveFailCheck, ControlKind::check, QStringLiteral("Move files with errors to Fail folder")},
                    {recursiveCheck, ControlKind::check, QStringLiteral("Recursive")},
                    {scanOnceCheck, ControlKind::check, QStringLiteral("Only scan folder structure when connecting")},
                    {writeThroughCheck, ControlKind::check, QStringLiteral("Write through disk cache")},
                    {resetCodesCheck, ControlKind::check, QStringLiteral("Reset stored statuscodes")},
                    {resetCodesProjectCheck, ControlKind::check, QStringLiteral("Reset for all items with same projectcode")},
                    {extractFontsCheck, ControlKind::check, QStringLiteral("Extract fonts from PDF files in this folder")},
                    {ftpSizeCheck, ControlKind::check, QStringLiteral("Check that file has correct size on FTP server")},
                    {hiddenFilesCheck, ControlKind::check, QStringLiteral("Read hidden and system files")},
                    {uploadThreadsEdit, ControlKind::edit, QStringLiteral("Maximum upload threads"), Place::row, Width::number},
                    {macInfoCombo, ControlKind::combo, QStringLiteral("Copy Macintosh file information")},
                    {checkChangeEdit, ControlKind::edit, QStringLiteral("Check Change"), Place::row, Width::number},
                    {tempSizeEdit, ControlKind::edit, QStringLiteral("Size restriction (MB)"), Place::row, Width::number}}),
      folder_(folder), hooks_(std::move(hooks)) {}

void CFolderAdvancedPage::onInit() {
  const FolderNode& folder = *folder_;
  const FolderSettings& s = folder.settings;
  // The mode is added to the first radio's id, so the three ids must be consecutive and in the
  // order of the modes. The clamp keeps a value outside the range on a real radio: 7 would select
  // the third one.
  setChecked(processAllRadio + std::clamp(int(s.replaceexisting), 0, 2), true);
  for (const auto& field : advancedpage::flagFields) setChecked(field.id, s.*field.flag);
  setText(uploadThreadsEdit, QString::number(s.maxuploadthreads));
  control(macInfoCombo).items = {QStringLiteral("None"), QStringLiteral("Mac OS X"), QStringLiteral("EtherShare")};
  // The index is the stored value: 0 None, 1 Mac OS X, 2 EtherShare. Reordering the items would
  // change the meaning of stored settings, and a new item also needs a higher clamp limit.
  control(macInfoCombo).current = std::clamp(s.macinfoconvert, 0, 2);
  setEnabled(ftpSizeCheck, folder.isFtp());
  // Integer division shows whole megabytes: 2,500,000 bytes appears as 2, and less than 1,000,000
  // as 0.
  setText(tempSizeEdit, QString::number(s.maxtempsize / advancedpage::megabyte));
  setText(checkChangeEdit, QString::number(s.checkchange));
  // Decided once from the stored mode, not from the radios, so choosing another radio later does
  // not show or hide the button.
  setShown(checkButton, hooks_.checkDuplicates && s.replaceexisting == replaceSameItemCode &&
                            advancedpage::waitsForStatus(folder));
}

// Reads the radios, not the settings. With neither of the two replacing radios checked the mode is
// replaceNone, so processAllRadio need not be asked.
int CFolderAdvancedPage::typedReplaceMode() const {
  if (checked(replaceSameCodesRadio)) return replaceSameItemCode;
  return checked(replaceSameNameRadio) ? replaceSameName : replaceNone;
}

void CFolderAdvancedPage::checkDuplicates() {
  // The button's visibility follows the stored mode, while the user may have picked another radio
  // since, so the typed mode is tested here.
  if (typedReplaceMode() != replaceSameItemCode) {
    throwW("Option is only valid for repalce files with same itemcode and projectcode");
  }
  if (hooks_.checkDuplicates) {
    // The callback holds a plain pointer to this page, so the hook must not call it after the page
    // is gone.
    hooks_.checkDuplicates(*folder_, std::bind_front(&CFolderAdvancedPage::deleteUnderWait, this));
  }
}

// Called back by the duplicates hook with the number of files and the function that deletes them.
// Without a runDialog hook it returns at once and deletes nothing.
void CFolderAdvancedPage::deleteUnderWait(int count, const std::function<void(const std::stop_token&)>& deleting) {
  if (!hooks_.runDialog) return;
  // A temporary file or backup copy on a stalled share must not stop the
  // windows; Cancel ends the deleting between files.
  CWaitDlg wait(QStringLiteral("Check"), QStringLiteral("Deleting %1 files from the wait list").arg(count),
                [&deleting](const DialogWork& work) {
                  // deleting is captured by reference, so the dialog's work must end before this
                  // method returns. The stop token is how a cancel reaches the loop that deletes.
                  deleting(work.stopToken());
                  return QString();
                });
  hooks_.runDialog(wait);
}

void CFolderAdvancedPage::onCommand(int id) {
  if (id == checkButton) checkDuplicates();
}

void CFolderAdvancedPage::onOK() {
  FolderNode& folder = *folder_;
  const int replace = typedReplaceMode();
  bool replaceChanged = false;
  {
    const FolderRecordLock hold(folder);
    FolderSettings& s = folder.settings;
    // Disabled boxes are stored as well, so the FTP size flag of a folder that is not FTP keeps
    // the value onInit loaded.
    for (const auto& field : advancedpage::flagFields) s.*field.flag = checked(field.id);
    s.maxuploadthreads = fieldCount(*this, uploadThreadsEdit);
    // A combo without a selection has index -1, which is stored as 0, None.
    s.macinfoconvert = std::max(control(macInfoCombo).current, 0);
    s.checkchange = fieldCount(*this, checkChangeEdit);
    // Negative input becomes 0. The upper limit is 9,223,372,036,854, the largest count whose
    // product with 1,000,000 still fits a qint64, so the multiplication below can't overflow. The
    // divisor must stay equal to megabyte.
    const qint64 megabytes = std::clamp<qint64>(fieldNumber(*this, tempSizeEdit), 0, std::numeric_limits<qint64>::max() / 1'000'000);
    s.maxtempsize = std::uint64_t(megabytes) * advancedpage::megabyte;
    // Compared before the next line overwrites the old mode.
    replaceChanged = int(s.replaceexisting) != replace;
    s.replaceexisting = ReplaceMode(replace);
  }
  // Runs after the lock's block, so the record is not held while a dialog is open or files are
  // deleted. Only a switch to this mode starts the check; pressing OK again with the same mode
  // does not.
  if (replaceChanged && replace == replaceSameItemCode && hooks_.checkDuplicates) {
    hooks_.checkDuplicates(folder, std::bind_front(&CFolderAdvancedPage::deleteUnderWait, this));
  }
}

QString CFolderAdvancedPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case moveFailCheck: return QStringLiteral("Move file with error (eg. no matching project) to fail folder");
    case recursiveCheck: return QStringLiteral("Process folder recursively");
    case scanOnceCheck: return QStringLiteral("Folder substructure is only scanned when folder monitoring starts not at each scan");
    case processAllRadio: return QStringLiteral("Never discard a file because a similar file is seen");
    case replaceSameNameRadio: return QStringLiteral("Discard existing file if a new file with the same name is seen");
    case replaceSameCodesRadio:
      return QStringLiteral("Discard existing file if a new file with the same item code & project code is seen");
    case writeThroughCheck:
      return QStringLiteral(
          "The system writes through any intermediate cache and goes directly to disk.\nOnly use this option if you "
          "get \"Delayed Write Failed\" error when writing to a network drive.");
    case resetCodesCheck:
      return QStringLiteral(
          "When a file is read from this folder any the entry for the file's itemcode and projectcode in Vandrel "
          "status code database is reset");
    case ftpSizeCheck:
      return QStringLiteral(
          "Checks that file has the correct size on FTP server after transfer has completed, do NOT use this option "
          "if ftp folder is a source for an external program");
    case tempSizeEdit:
      return QStringLiteral(
          "Do not copy from folder if total size of files in Vandrel is larger than this (MB). Only active for source "
          "folders");
    case hiddenFilesCheck: return QStringLiteral("Files are copied one at the time to this folder");
    case uploadThreadsEdit:
      return QStringLiteral(
          "Maximum number of concurrent uploads to this folder (only applicable for network or ftp folders that "
          "Vandrel writes to), if this is zero default settings from options->misc is used");
    case macInfoCombo: return QStringLiteral("Process Mac file information (Finder info)");
    case checkChangeEdit:
      return QStringLiteral(
          "Source file read from this folder must have been static (timestamp and file size) for this long in seconds");
    // The Check button, the project code reset and the font extraction have no text above and so
    // come here too.
    default: return CToolTipPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
