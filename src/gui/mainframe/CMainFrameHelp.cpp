// The main window's About box, and the start-up's message with a link to a
// missing component.
#include "gui/mainframe/CMainFrame.h"

#include "app/Logs.h"
#include "app/Version.h"
#include "controls/CSplashScreenEx.h"
#include "dialogs/messages/CLinkMessageDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "gui/mainframe/SplashPicture.h"
#include "platform/ghostscript/GSModule.h"

namespace gui {

namespace {
// Shows the About picture as a splash window over the main window, and at start-up a message with
// a download link if Ghostscript can't be found. The two share nothing but the window: the splash
// is left to run on its own, while the message goes through runFrameDialog and holds up its caller
// until it is closed.
constexpr int aboutTimeoutMs = 4000;
constexpr unsigned aboutStyle = controls::CSplashScreenEx::fadeIn | controls::CSplashScreenEx::fadeOut |
                                controls::CSplashScreenEx::shadow | controls::CSplashScreenEx::centreOnParent;
const QString ghostscriptDownloads = QStringLiteral("https://ghostscript.com/releases/gsdnld.html");
}  // namespace

void CMainFrame::showAbout() {
  // It deletes itself once its time is up or a click hides it.
  auto* about = new controls::CSplashScreenEx;
  about->Create(this, QString(), aboutTimeoutMs, aboutStyle);
  // The picture is drawn with the build string and set before Show, so the window never appears
  // without it.
  about->SetBitmap(drawSplashVersion(QString::fromLatin1(vandrelBuildString)), 255, 0, 255);
  about->Show();
}

void CMainFrame::reportMissingComponents() {
  // A hook in the start options, if set, decides alone; otherwise an empty program path counts as
  // not found.
  const bool ghostscript =
      start_.ghostscriptFound ? start_.ghostscriptFound() : !platform::ghostscript::consoleProgram().isEmpty();
  if (ghostscript) return;
  debugLog("Ghostscript not found");
  dialogs::CLinkMessageDlg message(
      QStringLiteral("<p><b>Ghostscript was not found.</b></p>"
                     "<p>Vandrel renders PostScript, EPS and PDF files, makes their previews and compares earlier "
                     "versions with Ghostscript. Install the package <b>ghostscript</b> of your distribution, or "
                     "fetch Ghostscript from its web site, then start Vandrel again.</p>"),
      ghostscriptDownloads, QStringLiteral("Ghostscript downloads"), *prompts_);
  runFrameDialog(message);
}

}  // namespace gui
