/*
 * Lets the operator pick the temporary folder and the import folder, limits the number of files
 * per folder, and runs a clean-up of the temporary folder in a dialog of its own. Browsing only
 * changes the text on the page; onKillActive checks it and writes it to the shared settings. The
 * clean-up works on the stored folder instead, in a worker that reports progress and a final
 * result back to CTempCleanupDlg.
 */
#include "dialogs/options/OptionTempPage.h"

#include "dialogs/options/OptionFields.h"
#include "dialogs/presenters/Prompts.h"
#include "model/settings/RootSettings.h"

#include <QDir>
#include <QStorageInfo>

namespace dialogs {

namespace {

// The two folders are labels, so their text changes through the Browse buttons and not by typing.
// The least value of the file limits is used in two ways by onKillActive: maxfiles is compared
// with it there, maxpackagefiles relies on takeSetting.
const OptionField tempFields[] = {
    {"tempfolder", COptionTempPage::tempFolder, ControlKind::label, "Temporary:", "Temporary folder", Place::row,
     Width::path},
    {.attribute = "maxfiles",
     .control = COptionTempPage::maxFiles,
     .label = "Vandrel temporary folder",
     .toolTip = "Maximum number of files in a temporary folder (Vandrel creates a new sub folder if a temporary folder "
                "has been filled)",
     .least = COptionTempPage::smallestFileLimit},
    {.attribute = "maxpackagefiles",
     .control = COptionTempPage::maxPackageFiles,
     .label = "Packages folder",
     .toolTip = "Maximum number of files in packages folder (packages between Quorvane and Vandrel are stored for "
                "troubleshooting)",
     .least = COptionTempPage::smallestFileLimit},
    {"importfolder", COptionTempPage::importFolder, ControlKind::label, nullptr, nullptr, Place::row, Width::path},
};

const OptionField& tempField(int control) { return optionField(tempFields, control); }

}  // namespace

// Folder and paths in use are taken by value, so the worker reads the dialog's own copies whatever
// happens to the settings meanwhile. The two callbacks given to the worker carry its progress and
// its result into the dialog.
CTempCleanupDlg::CTempCleanupDlg(QString tempFolder, TemporaryPathsInUse pathsInUse)
    // The progress names the file or folder at hand: as wide as a path, a
    // long one loses its middle instead of widening the page past the window.
    : CToolTipDlg(dialogIdCleanup, false, QStringLiteral("Clean Up"),
                  {{progressText, ControlKind::label, {}, Place::row, Width::path}, {resultText, ControlKind::multiLine, {}}}),
      tempFolder_(std::move(tempFolder)), pathsInUse_(std::move(pathsInUse)),
      worker_({[this](const QString& text) { showProgress(text); },
               [this](TempCleanupResult result) { takeResult(std::move(result)); }}) {}

void CTempCleanupDlg::onInit() {
  setEnabled(IDOK, false);
  // The worker reads tempFolder_ and pathsInUse_ through this dialog, so neither may change after
  // the start. The stop flag is what lets a closing dialog end the clean-up early.
  worker_.start([this](const DialogWork& work) {
    return cleanUpTemporaryFolder(tempFolder_, pathsInUse_, work.stopFlag(),
                                  [&work](const QString& text) { work.progress(text); });
  });
}

void CTempCleanupDlg::showProgress(const QString& text) {
  setText(progressText, text);
  requestPush();
  refreshForm();
}

void CTempCleanupDlg::takeResult(TempCleanupResult result) {
  // Set before the form is refreshed, because updateRules derives the state of OK from it.
  finished_ = true;
  result_ = std::move(result);
  // Builds the report from result_, as the parameter was moved from in the line above.
  setText(resultText, tempCleanupReport(result_));
  requestPush();
  refreshForm();
}

bool isLocalFolder(const QString& folder) {
  // A relative path would depend on the current directory of the process, so it is refused before
  // the volume is looked up.
  if (!QDir::isAbsolutePath(folder)) return false;
  const QStorageInfo storage(folder);
  if (!storage.isValid()) return false;
  static const QList<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
  // Types are compared by their whole name, which is why nfs and nfs4 are both listed. A type that
  // is not in the list counts as local, so ext4 passes, and a further network file system needs
  // its own entry.
  return !network.contains(storage.fileSystemType());
}

COptionTempPage::COptionTempPage(const OptionsHost& host)
    : CToolTipPage(pageIdTemp, QStringLiteral("Temporary"),
                   {tempField(tempFolder).spec(),
                    {browseTemp, ControlKind::button, QStringLiteral("Browse Temporary")},
                    // The files in work live in the folder of the start.
                    {0, ControlKind::label,
                     QStringLiteral("A new temporary folder is used from the next start of Vandrel")},
                    {cleanUp, ControlKind::button, QStringLiteral("Clean Up")},
                    {0, ControlKind::group, QStringLiteral("Maximum files")},
                    tempField(maxFiles).spec(),
                    tempField(maxPackageFiles).spec(),
                    {0, ControlKind::group, QStringLiteral("Base folder for imported flows")},
                    tempField(importFolder).spec(),
                    {browseImport, ControlKind::button, QStringLiteral("Browse")}}),
      host_(host) {
  // The clean-up needs both functions: one to run its dialog, the other to tell it which paths
  // must be spared.
  setEnabled(cleanUp, bool(host.runDialog && host.temporaryPathsInUse));
}

void COptionTempPage::onInit() {
  showSettings(*this, *host_.settings, tempFields);
}

void COptionTempPage::onCommand(int id) {
  if (id == cleanUp) {
    // Once per opening of the sheet, as a second run finds nothing new.
    if (cleanedUp_ || !host_.runDialog || !host_.temporaryPathsInUse) return;
    // Set before the modal dialog runs, so that a second press arriving meanwhile is turned away.
    // The paths in use are asked for just now, at the press, to be as current as possible.
    cleanedUp_ = true;
    setEnabled(cleanUp, false);
    CTempCleanupDlg dialog(host_.settings->tempfolder, host_.temporaryPathsInUse());
    host_.runDialog(dialog);
    return;
  }
  if (id != browseTemp && id != browseImport) return;
  const int target = id == browseTemp ? tempFolder : importFolder;
  if (const auto chosen = host_.prompts->chooseFolder(QStringLiteral("Choose folder"), host_.settings->tempfolder)) {
    QString folder = *chosen;
    // Keeps the folder texts ending in a slash: "/data/tmp" becomes "/data/tmp/", while "/" stays
    // as it is.
    if (!folder.endsWith(u'/')) folder += u'/';
    setText(target, folder);
    requestPush();
  }
}

bool COptionTempPage::onKillActive() {
  RootSettings& s = *host_.settings;
  // Too few files is refused here, too few packages taken as the least.
  const OptionField& files = tempField(maxFiles);
  // A typed 150 brings the message and leaves the old limit stored, but the page can still be
  // left. Only a refused temporary folder, further down, holds the operator on the page.
  if (typedSetting(*this, files) < files.least) {
    host_.prompts->message(QStringLiteral("Maximum files in Vandrel temporary folder must be at least 200"));
  } else {
    takeSetting(*this, s, files);
  }
  takeSetting(*this, s, tempField(maxPackageFiles));
  const QString typed = text(tempFolder);
  // By now the file limits have been stored; a refusal here leaves both folders in the settings
  // unchanged.
  if (!isLocalFolder(typed)) {
    host_.prompts->message(QStringLiteral("Temporary folder must be on a local harddrive"));
    return false;
  }
  // The new folder is stored before rotateTempFolder is called, as that call is handed no path. An
  // unchanged folder causes no rotation.
  if (typed != s.tempfolder) {
    s.tempfolder = typed;
    if (host_.rotateTempFolder) host_.rotateTempFolder();
  }
  takeSetting(*this, s, tempField(importFolder));
  return true;
}

QString COptionTempPage::getToolTipText(int controlId) const { return optionToolTip(tempFields, controlId); }

}  // namespace dialogs
