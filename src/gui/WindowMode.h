// The program in window mode: the splash screen, the loading window and the
// main frame, serving until the frame has closed. SIGTERM, SIGINT and SIGHUP
// end the session as a shut-down does (the close goes through a locked GUI).
#pragma once

#include "gui/CMainFrame.h"

namespace gui {

// True when a window can be shown: a display (X11 or Wayland) or a Qt
// platform named in QT_QPA_PLATFORM (offscreen in tests).
bool displayAvailable();
// What a start without a display says on standard error.
inline constexpr const char* noDisplayMessage =
    "vandrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the main window cannot open.\n"
    "Run \"vandrel -service\" to process files without a window.\n";

// The socket link's screenshot: the main window's client area (code 24, sent
// to the GUI thread) as a JPEG of quality 85. False without a window.
bool captureMainWindow(const QString& jpegPath);

// Needs the QApplication. Returns the exit code.
int runWindowMode(FrameBackend& backend, platform::IniProfile& profile, const FrameStart& start,
                  const QString& buildString);

}  // namespace gui
