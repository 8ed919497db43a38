/*
 * Shows the first-run guide and keeps its check box in step with the profile. onInit loads the
 * stored choice into both the box and stored_; updateRules compares the two after a change and
 * writes only a difference. onCommand handles the connect button and the links of the guide, where
 * lastLink_ holds the time of the last accepted click to filter out repeats.
 */
#include "dialogs/tools/CFirstRunDlg.h"

#include "app/Logs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/WebLink.h"
#include "platform/IniProfile.h"

namespace dialogs {

namespace {

const QString firstRunSection = QStringLiteral("FirstRun");
const QString firstRunKey = QStringLiteral("value");

}  // namespace

CFirstRunDlg::CFirstRunDlg(platform::IniProfile& profile, Prompts& prompts, std::function<qint64()> now,
                           std::function<void()> connect)
    : CToolTipDlg(dialogIdFirstRun, false, QStringLiteral("Vandrel"),
                  {{guideText, ControlKind::richText, {}},
                   {connectQuorvane, ControlKind::button, QStringLiteral("Connect to Quorvane...")},
                   {dontShowCheck, ControlKind::check, QStringLiteral("Do not show this screen again")}}),
      profile_(profile), prompts_(prompts), now_(std::move(now)), connect_(std::move(connect)) {
  // Tests the member, because the parameter was moved from in the initializer list.
  setEnabled(connectQuorvane, bool(connect_));
}

void CFirstRunDlg::onInit() {
  setText(guideText, firstRunGuide());
  // A value other than 1 counts as unchecked, and a missing key reads as 0. Box and stored_ start
  // equal, so merely opening the dialog writes nothing.
  stored_ = profile_.getInt(firstRunSection, firstRunKey, 0) == 1;
  setChecked(dontShowCheck, stored_);
}

void CFirstRunDlg::updateRules() {
  // Written on every change of the box, so closing the window any way keeps the choice.
  const bool wanted = checked(dontShowCheck);
  if (wanted == stored_) return;
  stored_ = wanted;
  profile_.writeInt(firstRunSection, firstRunKey, wanted ? 1 : 0);
}

void CFirstRunDlg::onCommand(int id) {
  if (id == connectQuorvane && connect_) {
    connect_();
    return;
  }
  if (id != guideText) return;
  const qint64 now = now_();
  // Without an earlier click this is only a number for the log; the repeat test below needs
  // lastLink_ to be set.
  const qint64 since = lastLink_ ? now - *lastLink_ : now;
  debugLog("CFirstRunDlg::OnURLLink click %i %lu %lu", 1, now, since);
  // A double click or a bouncing button opens the page once.
  if (lastLink_ && since <= linkRepeatMs) return;
  // Ignored clicks do not move this time, so the span runs from the last accepted click: after one
  // at 1000, clicks at 1400 and 1500 are dropped and one at 1501 passes. It is set before the
  // address check, so a refused link starts the span too.
  lastLink_ = now;
  const QString link = control(guideText).link;
  if (!isWebLink(link)) {
    debugLog("*** CFirstRunDlg: can't navigate %s!", link);
    return;
  }
  prompts_.openUrl(link);
}

// Each link in the text has to pass isWebLink, or a click on it is only logged.
QString firstRunGuide() {
  return QStringLiteral(
      "<h2>Welcome to Vandrel</h2>"
      "<p>Vandrel watches hot folders and runs the actions of your flows on every file that arrives: "
      "moving, renaming, converting, checking and sending files to Quorvane.</p>"
      "<p>Two short introductions show how to start:</p>"
      "<ul>"
      "<li><a href=\"https://vandrel.example/introduction/single-actions\">Single actions</a>: "
      "a hot folder with one action, from the first file to the result.</li>"
      "<li><a href=\"https://vandrel.example/introduction/new-flow\">Creating a new flow</a>: "
      "folders, filename templates and actions drawn in the diagram.</li>"
      "</ul>"
      "<p>Vandrel works without Quorvane: flows that move, rename, convert, zip or mail files need no "
      "Quorvane server. To connect Vandrel to a Quorvane server, now or later, press <b>Connect to "
      "Quorvane...</b> below or choose <b>Help &gt; Install...</b>; the server's port and time-outs are also "
      "on the Server page of <b>File &gt; Options</b>.</p>"
      "<p>Press <b>F1</b> anywhere to open the help of the window or dialog you are in. "
      "Rest the mouse on a folder or an action in the diagram to see its description.</p>"
      "<p>Questions? Write to the support of Vandrel through "
      "<a href=\"https://vandrel.example/support\">vandrel.example/support</a>.</p>");
}

}  // namespace dialogs
