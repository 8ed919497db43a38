/*
 * Runs the Options sheet and the Install dialog through the window's callbacks and carries their
 * results to the backend. Both are refused until the settings are loaded and while the scheduler
 * runs. The sheet's side also needs two services: a list of temporary paths in use, and a notice
 * to the engine that the backup settings changed.
 */
#include "gui/presenters/OptionsCommands.h"

#include "dialogs/presenters/ControlFields.h"
#include "gui/shared/FrameBackend.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

#include <clocale>

namespace gui {

OptionsCommands::OptionsCommands(FrameBackend& backend, dialogs::Prompts& prompts, View view)
    : backend_(backend), prompts_(prompts), view_(std::move(view)) {}

void OptionsCommands::openOptions() {
  if (!backend_.rootSettings() || backend_.schedulerRunning()) return;
  const int result = view_.runOptions();
  // Whatever the result: the pages that were left keep their values, and
  // the running engine takes them.
  backend_.applySettings();
  const QString locale = backend_.rootSettings()->locale;
  // setlocale returns null for a name the system does not know and then leaves the time locale as
  // it was, so a bad name costs only the status message. An empty name is skipped, because
  // setlocale would take it as a request for the environment's locale.
  if (!locale.isEmpty() && !std::setlocale(LC_TIME, locale.toLocal8Bit().constData())) {
    view_.status(QStringLiteral("Unknown locale %1").arg(locale));
  }
  if (result == dialogs::IDOK) view_.save();
}

bool OptionsCommands::install() {
  if (!backend_.rootSettings() || backend_.schedulerRunning()) return false;
  ClosingPrompts prompts(prompts_, view_.closing);
  bool samplesWanted = false;
  // Any result but OK ends the program, unless the window is already closing, in which case
  // exitProgram must not start a second close.
  if (view_.runInstall(prompts, samplesWanted) != dialogs::IDOK) {
    // The dialog asked "Exit from Vandrel?" before it let Cancel close it.
    if (!view_.closing() && view_.exitProgram) view_.exitProgram();
    return false;
  }
  view_.save();
  if (samplesWanted) view_.importSamples();
  return true;
}

void OptionsCommands::installFromGuide() {
  // Tested here although install() tests it too, because install() would just return false without
  // telling the operator why.
  if (backend_.schedulerRunning()) {
    prompts_.message(QStringLiteral("Stop processing first: Vandrel connects to Quorvane while processing is stopped"));
    return;
  }
  install();
}

// Copies the paths out, so the result stays valid after the locks are released. Each lock ends
// with its own block, so the two are never held together; a list that does not exist adds nothing.
dialogs::TemporaryPathsInUse OptionsCommands::temporaryPathsInUse() {
  dialogs::TemporaryPathsInUse paths;
  if (waitFilesType* waiting = backend_.waitingFiles()) {
    std::lock_guard lock(waiting->mutex());
    for (const WaitFile* entry : waiting->entries()) paths.waiting << entry->tempPath;
  }
  if (ActiveFiles* files = backend_.filesInWork()) {
    const auto lock = files->lock();
    for (const auto& file : files->records()) paths.active << file->tempName.path();
  }
  return paths;
}

// The settings are applied first, so that whatever the marks and setPending() set going finds the
// new folder. The model and the waiting files may each be missing and are then skipped.
void OptionsCommands::backupChanged() {
  backend_.applySettings();
  if (FlowModel* model = backend_.flowModel()) {
    model->itemCodeList().markChanged();
    model->statusCodeList().markChanged();
  }
  if (waitFilesType* waiting = backend_.waitingFiles()) waiting->setPending();
}

}  // namespace gui
