#include "dialogs/options/OptionTempPage.h"

#include "dialogs/Prompts.h"
#include "dialogs/folders/FolderLocation.h"
#include "model/settings/RootSettings.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>
#include <limits>

namespace dialogs {

CTempCleanupDlg::CTempCleanupDlg(QString tempFolder, TemporaryPathsInUse pathsInUse)
    : CToolTipDlg(dialogIdCleanup, false, QStringLiteral("Clean Up"),
                  {{progressText, ControlKind::label, {}}, {resultText, ControlKind::multiLine, {}}}),
      tempFolder_(std::move(tempFolder)), pathsInUse_(std::move(pathsInUse)),
      worker_({[this](const QString& text) { showProgress(text); },
               [this](TempCleanupResult result) { takeResult(std::move(result)); }}) {}

void CTempCleanupDlg::onInit() {
  setEnabled(IDOK, false);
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
  finished_ = true;
  result_ = std::move(result);
  setText(resultText, tempCleanupReport(result_));
  requestPush();
  refreshForm();
}

bool isLocalFolder(const QString& folder) {
  if (!QDir::isAbsolutePath(folder)) return false;
  const QStorageInfo storage(folder);
  if (!storage.isValid()) return false;
  static const QList<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
  return !network.contains(storage.fileSystemType());
}

COptionTempPage::COptionTempPage(const OptionsHost& host)
    : CToolTipPage(pageIdTemp, QStringLiteral("Temporary"),
                   {{tempFolder, ControlKind::label, QStringLiteral("Temporary:")},
                    {browseTemp, ControlKind::button, QStringLiteral("Browse Temporary")},
                    // The files in work live in the folder of the start.
                    {0, ControlKind::label,
                     QStringLiteral("A new temporary folder is used from the next start of Vandrel")},
                    {cleanUp, ControlKind::button, QStringLiteral("Clean Up")},
                    {0, ControlKind::group, QStringLiteral("Maximum files")},
                    {maxFiles, ControlKind::edit, QStringLiteral("Vandrel temporary folder")},
                    {maxPackageFiles, ControlKind::edit, QStringLiteral("Packages folder")},
                    {0, ControlKind::group, QStringLiteral("Base folder for imported flows")},
                    {importFolder, ControlKind::label, {}},
                    {browseImport, ControlKind::button, QStringLiteral("Browse")}}),
      host_(host) {
  setEnabled(cleanUp, bool(host.runDialog && host.temporaryPathsInUse));
}

void COptionTempPage::onInit() {
  const RootSettings& s = *host_.settings;
  setText(maxFiles, QString::number(s.maxfiles));
  setText(maxPackageFiles, QString::number(s.maxpackagefiles));
  setText(tempFolder, s.tempfolder);
  setText(importFolder, s.importfolder);
}

void COptionTempPage::onCommand(int id) {
  if (id == cleanUp) {
    // Once per opening of the sheet, as a second run finds nothing new.
    if (cleanedUp_ || !host_.runDialog || !host_.temporaryPathsInUse) return;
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
    if (!folder.endsWith(u'/')) folder += u'/';
    setText(target, folder);
    requestPush();
  }
}

bool COptionTempPage::onKillActive() {
  RootSettings& s = *host_.settings;
  const qint64 files = fieldNumber(*this, maxFiles);
  if (files < qint64(smallestFileLimit)) {
    host_.prompts->message(QStringLiteral("Maximum files in Vandrel temporary folder must be atleast 200"));
  } else {
    s.maxfiles = unsigned(std::min<qint64>(files, std::numeric_limits<int>::max()));
  }
  const qint64 packages = fieldNumber(*this, maxPackageFiles);
  s.maxpackagefiles = int(std::clamp<qint64>(packages, smallestFileLimit, std::numeric_limits<int>::max()));
  const QString typed = text(tempFolder);
  if (!isLocalFolder(typed)) {
    host_.prompts->message(QStringLiteral("Temporary folder must be on a local harddrive"));
    return false;
  }
  if (typed != s.tempfolder) {
    s.tempfolder = typed;
    if (host_.rotateTempFolder) host_.rotateTempFolder();
  }
  s.importfolder = text(importFolder);
  return true;
}

QString COptionTempPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case tempFolder: return QStringLiteral("Temporary folder");
    case maxFiles:
      return QStringLiteral(
          "Maximum number of files in a temporary folder (Vandrel creates a new sub folder if a temporary folder has "
          "been filled)");
    case maxPackageFiles:
      return QStringLiteral(
          "Maximum number of files in packages folder (packages between Quorvane and Vandrel are stored for "
          "troubleshooting)");
    default: return {};
  }
}

}  // namespace dialogs
