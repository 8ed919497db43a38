/*
 * Runs the last steps of loading in a fixed order, through callbacks for the window and calls to
 * the engine and the lifecycle. A failed load leaves at the top, before the profile is read or a
 * view is touched.
 */
#include "gui/presenters/FrameStartup.h"

#include "app/Logs.h"
#include "gui/presenters/ConnectionState.h"
#include "gui/presenters/FrameLifecycle.h"
#include "gui/shared/FrameBackend.h"
#include "gui/shared/MainFrameProfile.h"
#include "platform/IniProfile.h"

namespace gui {

FrameStartup::FrameStartup(FrameBackend& backend, FrameLifecycle& lifecycle, platform::IniProfile& profile,
                           View view)
    : backend_(backend), lifecycle_(lifecycle), profile_(profile), view_(std::move(view)) {}

void FrameStartup::loadFinished(bool succeeded) {
  if (!succeeded) {
    debugLog("exiting without saving");
    lifecycle_.endWithoutLoading();
    view_.leaveWithoutSaving();
    return;
  }
  const MainFrameProfile frameProfile(profile_);
  const WindowRect rect = frameProfile.windowRect();
  view_.restoreMonitor(frameProfile);
  if (const auto number = frameProfile.mirrorArchiveFileNumber()) backend_.setMirrorArchiveFileNumber(*number);
  view_.connectionState(ConnectionState::stopped);
  view_.splash("Drawing flow");
  view_.show(rect);
  // The question is asked only when old files exist, and a No leaves them as they are.
  if (backend_.hasOldWaitFiles() &&
      view_.askYesNo(QStringLiteral(
          "Convert existing files waiting for statuscode to new format? New files automatically use new format")))
    backend_.convertOldWaitFiles();
  view_.checkInstallPath();
  // The lifecycle is asked only now, after a question that may have stayed open for a while.
  if (lifecycle_.startWanted()) {
    view_.splash("Connecting to Quorvane");
    lifecycle_.start();
  }
  view_.bringToFront(backend_.simpleMode());
  view_.startCounters();
  view_.reportMissingComponents();
  view_.loaded();
  // A missing entry falls back to 0 and so counts as a first start.
  if (profile_.getInt(QStringLiteral("FirstRun"), QStringLiteral("value"), 0) == 0) view_.postFirstRunGuide();
  if (lifecycle_.closing()) view_.closeLater();
}

}  // namespace gui
