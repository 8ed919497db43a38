// The program in window mode: the splash screen, the loading window and the
// main frame, serving until the frame has closed. SIGTERM, SIGINT and SIGHUP
// end the session as a shut-down does (the close goes through a locked GUI).
#pragma once

#include "gui/mainframe/CMainFrame.h"

namespace gui {

// The socket link's screenshot: the main window's client area (code 24, sent
// to the GUI thread) as a JPEG of quality 85. False without a window.
bool captureMainWindow(const QString& jpegPath);

// Needs the QApplication. Returns the exit code.
int runWindowMode(FrameBackend& backend, platform::IniProfile& profile, const FrameStart& start,
                  const QString& buildString);

}  // namespace gui
