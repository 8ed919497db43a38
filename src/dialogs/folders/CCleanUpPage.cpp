/*
 * Edits the limits by which a folder's files, and the files read from it, are cleaned up. onInit
 * copies the settings into the controls, and onKillActive writes them back under a
 * FolderRecordLock. Both follow folder_ anew at each call.
 */
#include "dialogs/folders/CCleanUpPage.h"

#include "dialogs/folders/FolderLocation.h"
#include "dialogs/folders/FolderRecordLock.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

// Keeps a reference to the caller's pointer, not a copy of it. The pointer must outlive the page
// and be non-null when the page's methods run; if the caller points it at another folder, the page
// works on that one.
CCleanUpPage::CCleanUpPage(FolderNode* const& folder)
    : CToolTipPage(pageIdCleanUp, QStringLiteral("Clean Up"),
                   {{0, ControlKind::group, QStringLiteral("Clean Up files in folder")},
                    {maxSizeEdit, ControlKind::edit, QStringLiteral("Max size (MB, 0 means no limit)"), Place::row, Width::number},
                    {maxAgeEdit, ControlKind::edit, QStringLiteral("Max age (days, 0 means no limit)"), Place::row, Width::number},
                    {recursiveCheck, ControlKind::check, QStringLiteral("Include subfolders")},
                    {0, ControlKind::group, QStringLiteral("Clean Up files in Vandrel read from this folder")},
                    {vandrelMaxAgeEdit, ControlKind::edit, QStringLiteral("Max age (days, 0 means no limit)"), Place::row, Width::number},
                    {moveToFailRadio, ControlKind::radio, QStringLiteral("Move to fail")},
                    {deleteRadio, ControlKind::radio, QStringLiteral("Delete"), Place::beside}}),
      folder_(folder) {}

void CCleanUpPage::onInit() {
  const FolderNode& folder = *folder_;
  const FolderSettings& s = folder.settings;
  setText(maxSizeEdit, QString::number(s.maxsize));
  setText(maxAgeEdit, QString::number(s.maxage));
  setChecked(recursiveCheck, s.cleanuprecursive);
  setText(vandrelMaxAgeEdit, QString::number(s.vandrelmaxage));
  // One flag stands for both radios: set means delete, clear means move to fail.
  setChecked(s.maxagedelete ? deleteRadio : moveToFailRadio, true);
  // Subfolders can be chosen only for a folder that is neither FTP nor a source folder.
  setEnabled(recursiveCheck, !folder.isFtp() && !folder.isSourceFolder());
}

bool CCleanUpPage::onKillActive() {
  FolderNode& folder = *folder_;
  {
    // Held only for this block, so all five values change under one lock.
    const FolderRecordLock hold(folder);
    FolderSettings& s = folder.settings;
    s.maxsize = fieldCount(*this, maxSizeEdit);
    s.maxage = fieldCount(*this, maxAgeEdit);
    s.cleanuprecursive = checked(recursiveCheck);
    s.vandrelmaxage = fieldCount(*this, vandrelMaxAgeEdit);
    s.maxagedelete = checked(deleteRadio);
  }
  if (folder.isFtp()) {
    setEnabled(maxSizeEdit, false);
    setEnabled(maxAgeEdit, false);
  }
  // No value typed here keeps the user from leaving the page.
  return true;
}

QString CCleanUpPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case maxSizeEdit: return QStringLiteral("Delete oldest files in folder if total size of folder is bigger than this");
    case maxAgeEdit: return QStringLiteral("Delete files in folder older than this");
    case vandrelMaxAgeEdit:
      return QStringLiteral("Delete files in read from this folder (and not moved to another folder)  older than this");
    case moveToFailRadio: return QStringLiteral("A file is moved to fail folder if it is too old");
    case deleteRadio: return QStringLiteral("A file is deleted if it is too old");
    // The subfolder check has no text here, so it gets whatever the base class gives.
    default: return CToolTipPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
