// The end of loading, without widgets: a failed load ends the program
// without saving (the settings were not read, so they are never
// overwritten); otherwise the window takes its settings of the last session,
// the engine the mirror archive's number, and the window shows, offers to
// convert waiting files of earlier versions, checks the install path, starts processing when that was asked at start-up (unless
// a close came first), comes to the front, starts its counters, reports a
// missing component, and posts the first start's guide; a close asked while
// loading goes through once all this ran. The window draws each step.
// GUI thread only.
#pragma once

#include <QString>

#include <functional>

namespace platform {
class IniProfile;
}

namespace gui {

class FrameBackend;
class FrameLifecycle;
class MainFrameProfile;
struct WindowRect;

class FrameStartup {
 public:
  struct View {
    // The window goes without saving.
    std::function<void()> leaveWithoutSaving;
    // The monitor list takes its settings and column widths of the last session.
    std::function<void(const MainFrameProfile&)> restoreMonitor;
    std::function<void(int state)> connectionState;
    std::function<void(const char* text)> splash;
    // The flows drawn, the panes and the Window menu; the window shows at
    // `rect`, fitted into the screen.
    std::function<void(const WindowRect& rect)> show;
    // A Yes/No question (exclamation icon): true on Yes.
    std::function<bool(const QString& question)> askYesNo;
    // The program folder's check (which may close the window later).
    std::function<void()> checkInstallPath;
    // The loading window goes; the frame comes to the front, its title
    // naming the mode.
    std::function<void(bool simpleMode)> bringToFront;
    // The status bar's counters are read now and from then on.
    std::function<void()> startCounters;
    std::function<void()> reportMissingComponents;
    // The window takes commands.
    std::function<void()> loaded;
    // Code 34, posted: the first start's guide.
    std::function<void()> postFirstRunGuide;
    // The window closes once the events queued so far ran.
    std::function<void()> closeLater;
  };

  FrameStartup(FrameBackend& backend, FrameLifecycle& lifecycle, platform::IniProfile& profile, View view);

  // The loader's report arrived.
  void loadFinished(bool succeeded);

 private:
  FrameBackend& backend_;
  FrameLifecycle& lifecycle_;
  platform::IniProfile& profile_;
  View view_;
};

}  // namespace gui
