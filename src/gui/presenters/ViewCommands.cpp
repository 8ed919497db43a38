/*
 * Applies the view and flow commands in one pattern: fetch the data, ask through a view callback,
 * change the settings or the flow, then save and redraw. A missing settings object or a cancelled
 * dialog ends a command before anything is changed or saved. Flow attributes are written under the
 * settings lock, which is released before the save is requested. Refusals are thrown as
 * CWException, while a picture that could not be written is reported later through a callback.
 */
#include "gui/presenters/ViewCommands.h"

#include "app/CWException.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/WebLink.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/Format.h"

#include <QDir>

namespace gui {

QString frameTitle(bool simpleMode) {
  return QStringLiteral("Vandrel - vandrel.example") +
         (simpleMode ? QStringLiteral(" (simple mode)") : QStringLiteral(" (advanced mode)"));
}

ViewCommands::ViewCommands(FrameBackend& backend, dialogs::Prompts& prompts, View view)
    : backend_(backend), prompts_(prompts), view_(std::move(view)) {}

void ViewCommands::toggleSetting(int id) {
  RootSettings* settings = backend_.rootSettings();
  if (!settings) return;
  switch (id) {
    case mainShowActionNames:
      settings->showactionnames = !settings->showactionnames;
      break;
    case mainUseAnimation:
      settings->flowanimation = !settings->flowanimation;
      break;
    case mainShowTemplatesWhenStarted:
      settings->flowshowtemplates = !settings->flowshowtemplates;
      break;
    // Every id without a case of its own lands here and flips the descriptions, so a new switch
    // needs its own case above.
    default:
      // Descriptions show at the next hover: nothing to redraw.
      settings->showitemdescription = !settings->showitemdescription;
      view_.save();
      return;
  }
  view_.save();
  view_.redraw(Redraw::boxes);
}

void ViewCommands::setSimpleMode(bool on) {
  RootSettings* settings = backend_.rootSettings();
  if (!settings) return;
  settings->simplemode = on;
  view_.save();
  view_.showMode(on);
}

void ViewCommands::lockGui() {
  RootSettings* settings = backend_.rootSettings();
  if (!settings) return;
  // Checked before the dialog opens, so the GUI can't be locked from here while no password exists
  // to unlock it.
  if (settings->guilockpassword.isEmpty()) throwW("Please enter a password under options, miscellaneous setting");
  // The dialog reports no result; comparing the flag before and after tells whether the lock
  // changed.
  const bool wasLocked = settings->guilocked;
  view_.runLockDialog(*settings);
  // The diagram takes edits again, or refuses them, at once; a cancelled
  // dialog changes nothing (a rebuild would place unplaced boxes).
  if (settings->guilocked == wasLocked) return;
  view_.save();
  view_.redraw(Redraw::boxes);
}

// A save on another thread reads a flow's attributes under the settings lock.
std::unique_lock<std::mutex> ViewCommands::settingsLock() {
  SettingsFile* settings = backend_.settingsFile();
  // Without a settings file the returned lock owns no mutex, so callers can hold it either way.
  return settings ? std::unique_lock(settings->settingsLock()) : std::unique_lock<std::mutex>();
}

void ViewCommands::setLink(FlowGroup& flow) {
  // No value means cancelled, while an empty text is an answer and goes on to be stored.
  const std::optional<QString> typed = view_.askLink(flow.link);
  if (!typed) return;
  {
    // Taken only after the dialog has closed, so a save on another thread doesn't wait for the
    // operator.
    const std::unique_lock lock = settingsLock();
    flow.link = dialogs::storedLink(*typed);
  }
  view_.save();
}

void ViewCommands::gotoLink(const FlowGroup& flow) {
  if (flow.link.isEmpty()) return;
  // Links come from imported flows too: only web addresses are opened.
  if (!dialogs::isWebLink(flow.link)) throwW("Only http and https links can be opened");
  prompts_.openUrl(flow.link);
}

void ViewCommands::insertBackground(FlowGroup& flow) {
  if (!backend_.flowModel()) return;
  const std::optional<Background> chosen = view_.chooseBackground(flow);
  if (!chosen) return;
  {
    // Picture and stretch change under one lock, so a reader holding it never sees the new picture
    // with the old stretch.
    const std::unique_lock lock = settingsLock();
    flow.background = chosen->picture;
    flow.stretchbackground = chosen->stretch;
  }
  view_.save();
  view_.redraw(Redraw::flow);
}

void ViewCommands::saveFlowPicture(const FlowGroup& flow) {
  const QString suggested = QDir(backend_.flowsFolder()).filePath(flowPictureName(flow.name));
  std::optional<QString> path = prompts_.chooseSaveFile(QStringLiteral("Save picture of flow"),
                                                        QStringLiteral("PNG (*.png);;SVG (*.svg)"), suggested);
  if (!path) return;
  // The format follows from the chosen path, not from the filter picked in the dialog.
  const FlowPictureFormat format = flowPictureFormat(*path);
  // Callback and path are captured by value, because the report can come after this method has
  // returned and its locals are gone.
  view_.writePicture(*path, format, [failed = view_.failed, path = *path](bool written) {
    if (!written) failed(platform::formatText("Could not write picture %s", path));
  });
}

}  // namespace gui
