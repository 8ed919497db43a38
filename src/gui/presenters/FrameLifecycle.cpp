#include "gui/presenters/FrameLifecycle.h"

#include "app/Logs.h"
#include "gui/presenters/ConnectionState.h"
#include "gui/presenters/SettingsSaver.h"
#include "gui/shared/FrameBackend.h"
#include "platform/IniProfile.h"

namespace gui {

FrameLifecycle::FrameLifecycle(FrameBackend& backend, SettingsSaver& saver, View view, bool autoConnect,
                               std::chrono::milliseconds saveRetry)
    : backend_(backend), view_(std::move(view)), connected_(autoConnect), saver_(saver) {
  retry_.setSingleShot(true);
  retry_.setTimerType(Qt::PreciseTimer);
  retry_.setInterval(saveRetry);
  retry_.callOnTimeout([this] { startSave(); });
}

bool FrameLifecycle::start() {
  if (starting_) return false;
  debugLog("GUIConnect");
  view_.status(QStringLiteral("Starting threads..."));
  // The start saves the settings: the places in the diagram go with them.
  view_.storePositions();
  starting_ = true;
  view_.checkConfiguration([this](bool hasError) { checked(hasError); });
  return connected_ && !starting_;
}

void FrameLifecycle::checked(bool hasError) {
  // A close asked while the check waited keeps processing off (closeAsked).
  if (!starting_) return;
  starting_ = false;
  // Errors of the configuration keep processing off and show in the list.
  if (hasError || !backend_.startProcessing()) {
    connected_ = false;
    view_.status(QStringLiteral("Vandrel stopped"));
    return;
  }
  connected_ = true;
  // The start saves the settings, the diagram's places with them, off the window's thread.
  saver_.save();
  view_.monitorTimer(true);
  view_.connectionState(ConnectionState::connected);
  // The workers run now; "Starting threads..." would stay until the next text.
  view_.status(QStringLiteral("Vandrel running"));
}

void FrameLifecycle::startStop() {
  // The start goes on once its check answers.
  if (starting_) return;
  if (connected_) {
    stop();
  } else if (!backend_.schedulerRunning()) {
    // While a stop is still under way, Start does nothing.
    start();
  }
}

void FrameLifecycle::stop() {
  view_.monitorTimer(false);
  view_.status(QStringLiteral("Stopping threads..."));
  connected_ = false;
  debugLog("Stop polling because disconnect pressed");
  requestStop();
}

void FrameLifecycle::requestStop() {
  backend_.requestStop();
  if (!stopPending_) {
    stopPending_ = true;
    view_.startStopTimer();
  }
}

void FrameLifecycle::completeStop() {
  // Code 9 and the timer race: whichever comes first completes the stop.
  if (!stopPending_) return;
  stopPending_ = false;
  view_.killStopTimer();
  backend_.completeStop();
  if (closing_) {
    view_.closeLater();
    return;
  }
  view_.connectionState(ConnectionState::stopped);
  view_.status(QStringLiteral("Vandrel stopped"));
  debugLog("disconnect in cmaninframe");
  view_.stopped();
}

bool FrameLifecycle::closeAsked(bool loaded) {
  debugLog("CMainFrame::OnClose connect is %s", connected_ ? QStringLiteral("true") : QStringLiteral("false"));
  if (!loaded) {
    // The loader still fills the model: saving it now would write a half
    // configuration. The close comes again when loading has finished.
    closing_ = true;
    return false;
  }
  if (backend_.guiLocked() && !closing_) return false;
  // The window's events run while the save is under way: a close asked then
  // waits for it. The save closes the window again when it succeeded.
  if (saving_) return false;
  if (saved_) return true;
  closing_ = true;
  // A start that waits for its check does not start any more.
  starting_ = false;
  const bool wasConnected = connected_;
  connected_ = false;
  view_.showClosingSplash();
  view_.splash("Stopping Vandrel");
  if (wasConnected) view_.splash("Stopping threads");
  if (backend_.schedulerRunning() || stopPending_) {
    // Closes again when the scheduler has ended (code 9) or timer 7 fired.
    view_.monitorTimer(false);
    requestStop();
    return false;
  }
  return saveForClose();
}

void FrameLifecycle::writeClosingEntries(platform::IniProfile& profile, const ClosingWindow& window) {
  MainFrameProfile frameProfile(profile);
  frameProfile.writeWindowRect(window.rect);
  frameProfile.writeMonitorSettings(window.monitor);
  frameProfile.writeColumnWidths(window.columnWidths);
  if (const auto number = backend_.mirrorArchiveFileNumber()) frameProfile.writeMirrorArchiveFileNumber(*number);
  profile.writeString(QStringLiteral("Autostart"), QStringLiteral("value"), QString::number(backend_.autostartMode()));
}

bool FrameLifecycle::saveForClose() {
  view_.beforeSave();
  backend_.endProcessing();
  if (!saveOnExit_) return true;
  saving_ = true;
  retried_ = false;
  startSave();
  return false;
}

void FrameLifecycle::startSave() {
  saver_.save([this](bool saved) { saveReported(saved); });
}

void FrameLifecycle::saveReported(bool saved) {
  if (saved) {
    saving_ = false;
    saved_ = true;
    view_.closeLater();
    return;
  }
  if (!retried_) {
    retried_ = true;
    view_.splash("Error saving retrying in 2 seconds");
    retry_.start();
    return;
  }
  saving_ = false;
  view_.splash("Saving failed");
  // The window stays open, so it takes the codes again (rows must still go
  // before their files are freed); the next close saves again.
  view_.reopen();
  closing_ = false;
  view_.messageBox(QStringLiteral("Error saving"));
  view_.refresh();
}

}  // namespace gui
