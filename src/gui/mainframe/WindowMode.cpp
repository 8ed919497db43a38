/*
 * Runs the window session from splash to exit code, and takes screenshots through the GUI channel.
 * The splash and the loading window come up before the frame, which is given the loading window;
 * then the event loop runs, and a timer in it turns a pending stop signal into the frame's
 * OnEndSession.
 */
#include "gui/mainframe/WindowMode.h"

#include "app/Logs.h"
#include "controls/CSplashScreenEx.h"
#include "gui/mainframe/CLoadingDlg.h"
#include "gui/mainframe/SplashPicture.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <csignal>

namespace gui {
namespace {

constexpr int splashTimeoutMs = 2000;
constexpr unsigned startupSplashStyle = 0x0F;
constexpr int signalPollMs = 250;

// The stop signals are blocked in every thread (start-up blocks them before
// any thread exists); the GUI thread takes them without waiting.
bool stopSignalPending() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  const timespec now{0, 0};
  // With a zero timeout this is a poll: -1 when nothing is pending, else one signal, taken off the
  // pending set.
  const int signal = sigtimedwait(&signals, nullptr, &now);
  if (signal > 0) debugLog("servicehandle %lu", static_cast<unsigned long>(signal));
  return signal > 0;
}

}  // namespace

bool captureMainWindow(const QString& jpegPath) {
  const platform::GuiChannelRef gui = platform::guiChannel();
  QImage picture;
  // The send blocks until it is answered, so the pointer to this local picture stays valid.
  if (!gui.hasWindow() || gui.send(platform::GuiMessage::screenshot, &picture) == 0 || picture.isNull()) return false;
  return picture.save(jpegPath, "JPG", 85);
}

int runWindowMode(FrameBackend& backend, platform::IniProfile& profile, const FrameStart& start,
                  const QString& buildString) {
  // It deletes itself when hidden; one still shown at the end goes here.
  const QPointer<controls::CSplashScreenEx> splash = new controls::CSplashScreenEx;
  splash->Create(nullptr, QString(), splashTimeoutMs, startupSplashStyle);
  splash->SetBitmap(drawSplashVersion(buildString), 255, 0, 255);
  splash->Show();

  CLoadingDlg loading;
  // Closing this window must not end the event loop below.
  loading.setAttribute(Qt::WA_QuitOnClose, false);
  loading.show();
  setSplashText(&loading, "Opening Window");

  CMainFrame frame(backend, profile, &loading, start);
  QTimer signals;
  QObject::connect(&signals, &QTimer::timeout, &frame, [&frame] {
    if (stopSignalPending()) frame.OnEndSession();
  });
  signals.start(signalPollMs);
  debugLog("InitInstace finished");
  const int code = QApplication::exec();
  // Null, and so a no-op, when the splash has already deleted itself.
  delete splash.data();
  return code;
}

}  // namespace gui
