#include "platform/X11WindowSystem.h"

#include <chrono>
#include <thread>

// Xlib's macros (None, Bool, Status, ...) stay in this file: it is kept out
// of the unity batches.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace platform {

namespace {

// Xlib reports a request's error to one handler per process, and its default
// handler ends the process: a window may vanish between two requests. While
// a request runs the trap's handler records the error instead; the calls on
// the connection are serialised, and each thread records its own.
thread_local int x11TrappedError = 0;

int x11RecordError(Display*, XErrorEvent* event) {
  x11TrappedError = event->error_code;
  return 0;
}

// A broken connection: Xlib's own handler would end the process here; this
// one lets the connection's exit handler mark it lost.
int x11KeepGoing(Display*) { return 0; }

class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display)
      : display_(display),
        previous_(XSetErrorHandler(x11RecordError)),
        previousIO_(XSetIOErrorHandler(x11KeepGoing)) {
    x11TrappedError = 0;
  }
  ~X11ErrorTrap() {
    XSync(display_, False);
    XSetIOErrorHandler(previousIO_);
    XSetErrorHandler(previous_);
  }
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // True when a request since the trap was set failed.
  bool failed() const {
    XSync(display_, False);
    return x11TrappedError != 0;
  }

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
  int (*previousIO_)(Display*);
};

// Xlib ends the process when its connection breaks (the X server went
// away); the service must outlive the desktop session: the connection is
// marked lost instead, and a lost connection sees nothing from then on.
void x11ConnectionLost(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

// What Xlib allocates is given back with XFree.
struct X11Free {
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};
template <typename T>
using X11Owned = std::unique_ptr<T, X11Free>;

}  // namespace

class X11WindowSystem::Connection {
 public:
  explicit Connection(Display* display)
      : display_(display),
        root_(DefaultRootWindow(display)),
        utf8String_(XInternAtom(display, "UTF8_STRING", False)),
        netWmName_(XInternAtom(display, "_NET_WM_NAME", False)),
        netClientList_(XInternAtom(display, "_NET_CLIENT_LIST", False)),
        netActiveWindow_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)) {
    int event = 0, error = 0, major = 0, minor = 0;
    hasXTest_ = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
    XSetIOErrorExitHandler(display, x11ConnectionLost, &lost_);
  }
  ~Connection() {
    {
      const X11ErrorTrap trap(display_);
      XSync(display_, False);
    }
    XCloseDisplay(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool lost() const { return lost_; }

  // Under a window manager the programs' windows sit in its frames: its
  // client list names them; without one they are the root's children.
  std::vector<WindowId> topLevelWindows() const {
    std::vector<Window> candidates = windowListProperty(root_, netClientList_);
    if (candidates.empty()) candidates = childrenOf(root_);
    std::vector<WindowId> windows;
    for (const Window window : candidates) {
      XWindowAttributes attributes{};
      if (!attributesOf(window, attributes) || attributes.map_state == IsUnmapped) continue;
      if (!className(window).isEmpty() || !name(window).isEmpty()) windows.push_back(window);
    }
    return windows;
  }

  // First to last as they were made (bottom of the stack first).
  std::vector<WindowId> children(WindowId window) const {
    const std::vector<Window> found = childrenOf(Window(window));
    return {found.begin(), found.end()};
  }

  // _NET_WM_NAME in UTF-8, else WM_NAME.
  QString name(WindowId window) const {
    const X11ErrorTrap trap(display_);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, Window(window), netWmName_, 0, 1024, False, utf8String_, &type, &format, &count,
                           &after, &data) == Success) {
      const X11Owned<unsigned char> owned(data);
      if (type == utf8String_ && format == 8 && count > 0 && !trap.failed()) {
        return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(count));
      }
    }
    char* plain = nullptr;
    if (XFetchName(display_, Window(window), &plain) != 0 && plain) {
      const X11Owned<char> owned(plain);
      return trap.failed() ? QString() : QString::fromLatin1(plain);
    }
    return {};
  }

  // The class part of WM_CLASS.
  QString className(WindowId window) const {
    const X11ErrorTrap trap(display_);
    XClassHint hint{};
    if (XGetClassHint(display_, Window(window), &hint) == 0) return {};
    const X11Owned<char> instance(hint.res_name);
    const X11Owned<char> classPart(hint.res_class);
    return trap.failed() || !hint.res_class ? QString() : QString::fromLatin1(hint.res_class);
  }

  bool isVisible(WindowId window) const {
    XWindowAttributes attributes{};
    return attributesOf(Window(window), attributes) && attributes.map_state == IsViewable;
  }

  // The outer corner, border included (X11 places a window's origin inside it).
  QPoint topLeft(WindowId window) const {
    XWindowAttributes attributes{};
    if (!attributesOf(Window(window), attributes)) return {};
    const X11ErrorTrap trap(display_);
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display_, Window(window), root_, 0, 0, &x, &y, &child) || trap.failed()) return {};
    return {x - attributes.border_width, y - attributes.border_width};
  }

  // Raised, and asked of the window manager as the active window (a pager's
  // request, which window managers honour over their focus stealing rules).
  void bringToFront(WindowId window) {
    const X11ErrorTrap trap(display_);
    XRaiseWindow(display_, Window(window));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = netActiveWindow_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
  }

  void click(QPoint at) {
    if (!hasXTest_) return;
    const X11ErrorTrap trap(display_);
    Window rootReturn = 0, childReturn = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    const bool knowsPointer =
        XQueryPointer(display_, root_, &rootReturn, &childReturn, &x, &y, &windowX, &windowY, &mask) != 0;
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    if (knowsPointer) XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
  }

 private:
  std::vector<Window> childrenOf(Window window) const {
    const X11ErrorTrap trap(display_);
    Window rootReturn = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, window, &rootReturn, &parent, &list, &count) == 0) return {};
    const X11Owned<Window> owned(list);
    if (trap.failed() || !list) return {};
    return {list, list + count};
  }

  std::vector<Window> windowListProperty(Window window, Atom property) const {
    const X11ErrorTrap trap(display_);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, 65536, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) != Success) {
      return {};
    }
    const X11Owned<unsigned char> owned(data);
    if (trap.failed() || type != XA_WINDOW || format != 32 || !data) return {};
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    return {items, items + count};
  }

  bool attributesOf(Window window, XWindowAttributes& attributes) const {
    const X11ErrorTrap trap(display_);
    return XGetWindowAttributes(display_, window, &attributes) != 0 && !trap.failed();
  }

  Display* display_;
  Window root_;
  Atom utf8String_;
  Atom netWmName_;
  Atom netClientList_;
  Atom netActiveWindow_;
  bool hasXTest_ = false;
  bool lost_ = false;
};

X11WindowSystem::X11WindowSystem(const char* displayName) {
  if (Display* display = XOpenDisplay(displayName)) connection_ = std::make_unique<Connection>(display);
}

X11WindowSystem::~X11WindowSystem() = default;

bool X11WindowSystem::seesOtherPrograms() const {
  const std::lock_guard lock(mutex_);
  return live();
}

bool X11WindowSystem::live() const { return connection_ && !connection_->lost(); }

WindowId X11WindowSystem::findTopLevel(const QString& className, const QString& title) const {
  const std::lock_guard lock(mutex_);
  if (!live()) return 0;
  for (const WindowId window : connection_->topLevelWindows()) {
    if (connection_->className(window) == className && connection_->name(window) == title) return window;
  }
  return 0;
}

std::vector<WindowId> X11WindowSystem::topLevelWindows() const {
  const std::lock_guard lock(mutex_);
  return live() ? connection_->topLevelWindows() : std::vector<WindowId>{};
}

std::vector<WindowId> X11WindowSystem::children(WindowId window) const {
  const std::lock_guard lock(mutex_);
  return live() && window != 0 ? connection_->children(window) : std::vector<WindowId>{};
}

QString X11WindowSystem::text(WindowId window) const {
  const std::lock_guard lock(mutex_);
  return live() && window != 0 ? connection_->name(window) : QString();
}

QString X11WindowSystem::className(WindowId window) const {
  const std::lock_guard lock(mutex_);
  return live() && window != 0 ? connection_->className(window) : QString();
}

int X11WindowSystem::controlId(WindowId) const { return -1; }

bool X11WindowSystem::isVisible(WindowId window) const {
  const std::lock_guard lock(mutex_);
  return live() && window != 0 && connection_->isVisible(window);
}

QPoint X11WindowSystem::topLeft(WindowId window) const {
  const std::lock_guard lock(mutex_);
  return live() && window != 0 ? connection_->topLeft(window) : QPoint();
}

void X11WindowSystem::bringToFront(WindowId window) {
  const std::lock_guard lock(mutex_);
  if (live() && window != 0) connection_->bringToFront(window);
}

void X11WindowSystem::click(QPoint at) {
  const std::lock_guard lock(mutex_);
  if (live()) connection_->click(at);
}

void X11WindowSystem::pause(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::unique_ptr<WindowSystem> desktopWindowSystem(const QProcessEnvironment& environment) {
  const QByteArray display = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
  if (!display.isEmpty() && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
    auto windows = std::make_unique<X11WindowSystem>(display.constData());
    if (windows->seesOtherPrograms()) return windows;
  }
  return std::make_unique<NoWindowSystem>();
}

}  // namespace platform
