// The first start of the window: the guide beside the window (code 34),
// which offers the Install dialog, and the sample flows (codes 26 and 27),
// which FirstRunSamples finds and imports.
#include "gui/mainframe/CMainFrame.h"

#include "app/Logs.h"
#include "dialogs/forms/Balloon.h"
#include "dialogs/forms/ModelessDialog.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/tools/CFirstRunDlg.h"
#include "gui/flowview/CFlowView.h"
#include "gui/shared/FrameBackend.h"
#include "model/settings/RootSettings.h"

#include <chrono>

namespace gui {

namespace {

qint64 firstRunSteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

FirstRunSamples::View CMainFrame::firstRunView() {
  return {[this](const QString& path, bool makeCurrent) { return flowCommands_.importFlowFile(path, makeCurrent); },
          [this](const QString& text) { channel_->messageBox(text, 0, platform::MessageBoxResult::ok); },
          [this] { channel_->post(platform::GuiMessage::firstRunMoreImports, nullptr); }};
}

void CMainFrame::firstRunImport() {
  firstRunSamples_.importFirst();
  auto* balloon = findChild<dialogs::Balloon*>(QStringLiteral("firstRunBalloon"), Qt::FindDirectChildrenOnly);
  if (!balloon) {
    balloon = new dialogs::Balloon(this);
    balloon->setObjectName(QStringLiteral("firstRunBalloon"));
  }
  balloon->showAt(flowView_, QStringLiteral("Tooltip help"),
                  QStringLiteral("Hover mouse cursor over items in flow to display information"), 10);
}

void CMainFrame::firstRunMoreImports() {
  firstRunSamples_.importMore();
  raise();
  activateWindow();
  openFirstRunGuide();
}

void CMainFrame::showFirstRunDialog() {
  // Vandrel works without Quorvane: the window opens usable, and the guide
  // says how to connect Quorvane (its button runs the Install dialog).
  const RootSettings* settings = backend_.rootSettings();
  if (settings && settings->hostname.isEmpty()) {
    debugLog("first start without a Quorvane host: the window works without Quorvane, the guide offers the Install dialog");
  }
  openFirstRunGuide();
}

void CMainFrame::openFirstRunGuide() {
  if (!firstRun_) firstRun_ = std::make_unique<dialogs::ModelessDialog>();
  auto connect = [this] { optionsCommands_.installFromGuide(); };
  firstRun_->open(std::make_unique<dialogs::CFirstRunDlg>(profile_, *prompts_, firstRunSteadyMs, connect), *prompts_,
                  this);
}

}  // namespace gui
