// What the program's start asks of the desktop side before anything runs:
// whether a window can open, and the Qt application object to make.
#pragma once

#include <memory>

class QCoreApplication;
class QIcon;

namespace gui {

// True when a window can be shown: a display (X11 or Wayland) or a Qt
// platform named in QT_QPA_PLATFORM (offscreen in tests).
bool displayAvailable();
// What a start without a display says on standard error.
inline constexpr const char* noDisplayMessage =
    "vandrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the main window cannot open.\n"
    "Run \"vandrel -service\" to process files without a window.\n";

// A QApplication for window mode, else a QCoreApplication (the service and the
// command forms run without a display). Made with the stop signals blocked,
// so the threads Qt starts meanwhile inherit the blocked mask.
// The window application also carries the program icon and names the
// desktop entry "vandrel", so the desktop's menu and task bar match it.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char* argv[], bool window);

// The program icon: the icon theme's "vandrel" when installed, else the one built in.
QIcon programIcon();

}  // namespace gui
