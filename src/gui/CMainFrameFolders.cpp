// The folder options sheet of a folder box and what the folder dialogs need
// of the window: its runner and prompts, the model and the engine's checks.
#include "gui/CMainFrame.h"

#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "dialogs/Prompts.h"
#include "dialogs/DialogForm.h"
#include "dialogs/SheetForm.h"
#include "dialogs/folders/CFolderOptionsPage.h"
#include "dialogs/folders/CFolderSettingsDlg.h"
#include "engine/startup/EngineSettings.h"
#include "engine/upload/FtpSession.h"
#include "gui/CFlowView.h"
#include "gui/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/quorvane/WaitFiles.h"
#include "model/settings/RootSettings.h"
#include "platform/IniProfile.h"

#include <QDir>

namespace gui {

// Runs the options sheet of a folder and supplies folder dialogs with callbacks into the window.
// runFolderOptions lets fillFolderHooks complete a local set of hooks, then passes it to the
// sheet. The callbacks ask the backend when called and so see its state at that moment, whereas
// the model, the prompts and diagramShown are fixed at filling time. They hold the window's
// pointer, so it must outlive them.
void CMainFrame::fillFolderHooks(dialogs::FolderDialogHooks& hooks) {
  hooks.model = backend_.flowModel();
  hooks.prompts = prompts_;
  hooks.runDialog = [this](dialogs::CToolTipDlg& dialog) { return runFrameDialog(dialog); };
  hooks.ftpRoot = [this] {
    const RootSettings* settings = backend_.rootSettings();
    if (!settings) return FtpRootSettings{};
    const QString program = QDir(start_.programFolder).filePath(QStringLiteral("vandrel"));
    return ftpRootSettingsFrom(*settings, ProgramPaths::forFolder(start_.programFolder, program), CommandLineSwitches{});
  };
  // Until the folder list is wired in, Browse makes a new folder, as the
  // list's New would.
  hooks.selectFolder = [this, hooks](FolderNode*, int) -> FolderNode* {
    // This lambda owns a copy of hooks made when it was created, holding only what was set up to
    // that point.
    dialogs::CFolderSettingsDlg dialog(hooks, nullptr, false, backend_.simpleMode());
    return runFrameDialog(dialog) == dialogs::IDOK ? &dialog.folder() : nullptr;
  };
  hooks.checkDuplicates = [this](FolderNode& folder) {
    waitFilesType* waiting = backend_.waitingFiles();
    if (!waiting) return;
    waiting->checkDuplicates(folder, backend_.schedulerRunning(), [this](const QString& message, bool offerDelete) {
      // Only an offer to delete is a question whose answer goes back; a plain message counts as
      // no.
      if (offerDelete) return prompts_->askYesNo(message);
      prompts_->message(message);
      return false;
    });
  };
  hooks.saveSettings = [this] { backend_.saveSettings(); };
  hooks.processingRuns = [this] { return backend_.schedulerRunning(); };
  hooks.diagramShown = viewMode_ == flowWindowMode;
}

FolderNode* CMainFrame::runFolderOptions(FolderNode* folder) {
  FlowModel* model = backend_.flowModel();
  if (!model) return nullptr;
  const QString refusal = dialogs::CFolderOptionsPage::refusal(folder, backend_.schedulerRunning());
  if (!refusal.isEmpty()) {
    // The caller gets the same null as for a cancelled sheet; only the status text tells the
    // reason.
    setStatusText(refusal);
    return nullptr;
  }
  const QString profileSection = QStringLiteral("Settings");
  const QString profileKey = QStringLiteral("lastfolder");
  QString lastFolder = profile_.getString(profileSection, profileKey);
  const QString lastBefore = lastFolder;
  dialogs::FolderDialogHooks hooks;
  // Set before fillFolderHooks, because the copy taken there for selectFolder must already carry
  // this pointer.
  hooks.lastFolder = &lastFolder;
  fillFolderHooks(hooks);
  dialogs::CFolderOptionsPage sheet(hooks, folder, model->currentFlow, backend_.simpleMode());
  const int result = dialogs::runSheet(sheet, *dialogRunner_, *prompts_, this);
  // Kept even when the sheet is cancelled, but written only if the value changed.
  if (lastFolder != lastBefore) profile_.writeString(profileSection, profileKey, lastFolder);
  return result == dialogs::IDOK ? sheet.folder() : nullptr;
}

}  // namespace gui
