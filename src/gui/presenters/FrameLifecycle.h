// The window's start and stop of processing and its close, without widgets:
// the check before the start, the stop that completes once (code 9 or
// timer 7, whichever comes first), the close that waits for the loader and
// for the workers, refuses while the GUI is locked (unless the session
// ends), and saves with one retry, staying open when both saves fail. The
// closing save runs on a worker, so the window keeps answering while a slow
// disc writes; the close completes when the save reports, and writes the
// window's profile entries. The window keeps the timer, the channel and the
// splash, and draws. GUI thread only.
#pragma once

#include "gui/presenters/SettingsSaver.h"
#include "gui/shared/MainFrameProfile.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace platform {
class IniProfile;
}

namespace gui {

class FrameBackend;

class FrameLifecycle {
 public:
  struct View {
    std::function<void(const QString&)> status;
    // The splash's line while the window closes.
    std::function<void(const char*)> splash;
    // The splash comes up again, titled for the close.
    std::function<void()> showClosingSplash;
    // The diagram's places go into the settings (the start saves them).
    std::function<void()> storePositions;
    // The whole configuration check with its error list; its answer (true:
    // an error keeps processing off) comes once its folders were probed.
    std::function<void(std::function<void(bool hasError)>)> checkConfiguration;
    // The monitor list's timer reads the lists, or stops reading them.
    std::function<void(bool)> monitorTimer;
    std::function<void(int state)> connectionState;
    // Timer 7 starts, or goes.
    std::function<void()> startStopTimer;
    std::function<void()> killStopTimer;
    // The window closes again once the events queued so far ran.
    std::function<void()> closeLater;
    // The stop completed: the window shows the flows as they stand.
    std::function<void()> stopped;
    // The diagram and the trees show the model again.
    std::function<void()> refresh;
    // Before the closing save the window shows the flows and lets the
    // channel go (the workers' codes are dropped from then on); until the
    // save reports, the operator's input waits and nothing changes the model.
    std::function<void()> beforeSave;
    // Both saves failed: the window takes the codes again, builds its rows
    // again from what is still in work and takes the operator's input again.
    std::function<void()> reopen;
    std::function<void(const QString&)> messageBox;
  };

  // `autoConnect`: processing starts once loading is done. `saveRetry`: the
  // pause before the closing save is tried again.
  // `saver`: the window's, which the closing save goes through after the saves before it.
  FrameLifecycle(FrameBackend& backend, SettingsSaver& saver, View view, bool autoConnect,
                 std::chrono::milliseconds saveRetry = std::chrono::seconds(2));

  // The start asked for at start-up, unless a close came first.
  bool startWanted() const { return connected_ && !closing_; }
  // GUIConnect: the check, then the engine's start once the check has
  // answered (the window answers meanwhile); true when processing runs now.
  bool start();
  // The Start/Stop command: Start does nothing while a stop is under way.
  void startStop();
  // Asks the workers to stop; timer 7 or code 9 completes it.
  void stop();
  // Timer 7 or code 9; the second of the two finds nothing to complete.
  void completeStop();
  // The window's close: true when it may close now (the settings are
  // saved); false while it waits for loading, for the workers, for the save
  // (which closes the window again when it succeeds), or stays open.
  bool closeAsked(bool loaded);
  // The session ends: the close goes through even with the GUI locked.
  void endSession() { closing_ = true; }
  // Loading failed: the close ends the program without saving.
  void endWithoutLoading() { closing_ = true; }
  // "Exit without saving" of the error list.
  void exitWithoutSaving() { saveOnExit_ = false; }

  // What the window shows as it closes, read from its widgets.
  struct ClosingWindow {
    WindowRect rect;
    MonitorSettings monitor;
    ColumnWidths columnWidths;
  };
  // The profile entries the close writes: the window's place, the monitor's
  // sorting and column widths, the mirror archive's next number (when
  // there is one) and the autostart mode. The splitters write their own.
  void writeClosingEntries(platform::IniProfile& profile, const ClosingWindow& window);

  bool connected() const { return connected_; }
  bool closing() const { return closing_; }
  bool stopPending() const { return stopPending_; }
  // A start waits for its configuration check.
  bool starting() const { return starting_; }
  // The closing save runs, or pauses before its retry.
  bool saving() const { return saving_; }

 private:
  void requestStop();
  // The start's check answered.
  void checked(bool hasError);
  bool saveForClose();
  void startSave();
  void saveReported(bool saved);

  FrameBackend& backend_;
  View view_;
  bool connected_ = false;
  bool closing_ = false;
  bool stopPending_ = false;
  bool starting_ = false;
  bool saveOnExit_ = true;
  bool saving_ = false;
  bool retried_ = false;  // the save under way is the second
  bool saved_ = false;    // the close goes through
  QTimer retry_;
  SettingsSaver& saver_;
};

}  // namespace gui
