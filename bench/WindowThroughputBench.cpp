// The desktop program beside the service: the same files through the same
// demo flow, `vandrel -service` and then `vandrel` with its window (the
// Active view) on an X server of the benchmark's own (Xvfb), in alternating
// rounds. While the window's files move, a key press every 200 ms (Alt+M
// opens the Monitor menu, Escape closes it again) is timed from the press
// until the menu's window is mapped: how long the window takes to answer.
//   VANDREL_BENCH_SERVICE_FILES  files dropped at once (default 2000; the figure is 10000)
//   VANDREL_BENCH_SERVICE_KB, VANDREL_BENCH_SERVICE_CHECKCHANGE, VANDREL_BENCH_SERVICE_PROGRAM
//                                as in ServiceThroughputBench.cpp
//   VANDREL_BENCH_WINDOW_ROUNDS  rounds of service then window (default 3)
// Counters: service_files_per_s and window_files_per_s (medians of the
// rounds), window_to_service (their ratio), key_idle_ms (median with no
// files), key_median_ms and key_max_ms (every press while files moved);
// each round's figures go to stderr as the round ends.
#include "DemoProgram.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = DemoProgram::Clock;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Xvfb on a display number it picks itself.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1280x1024x24")});
    if (server_.waitForReadyRead(30'000)) name_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
  }
  ~VirtualDisplay() {
    server_.terminate();
    server_.waitForFinished(10'000);
  }
  const QString& name() const { return name_; }

 private:
  QProcess server_;
  QString name_;
};

// Presses keys into the main window through XTest and waits for the menu
// they open, seen as a window mapped on the root.
class KeyProbe {
 public:
  explicit KeyProbe(const QString& display) : display_(XOpenDisplay(display.toLatin1().constData())) {
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    waitUntil([&] { return (window_ = findMainWindow()) != 0; }, 30'000);
  }
  ~KeyProbe() {
    if (display_) XCloseDisplay(display_);
  }
  KeyProbe(const KeyProbe&) = delete;
  KeyProbe& operator=(const KeyProbe&) = delete;

  bool ready() const { return window_ != 0; }

  // Milliseconds from Alt+M until the menu shows (negative: not within 5 s);
  // the menu is closed again before it returns.
  double openMenu() {
    drain();
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    const auto begin = Clock::now();
    chord(XK_Alt_L, XK_m);
    if (!waitFor(MapNotify)) return -1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    chord(0, XK_Escape);
    waitFor(UnmapNotify);
    return ms;
  }

 private:
  Window findMainWindow() const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) && name) {
        if (QByteArray(name).startsWith("Vandrel - ")) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  void chord(KeySym modifier, KeySym key) {
    const KeyCode modifierCode = modifier ? XKeysymToKeycode(display_, modifier) : 0;
    const KeyCode keyCode = XKeysymToKeycode(display_, key);
    if (modifierCode) XTestFakeKeyEvent(display_, modifierCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keyCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keyCode, False, CurrentTime);
    if (modifierCode) XTestFakeKeyEvent(display_, modifierCode, False, CurrentTime);
    XFlush(display_);
  }

  void drain() {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  bool waitFor(int type) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == type) return true;
      }
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&connection, 1, 5);
    }
    return false;
  }

  Display* display_;
  Window window_ = 0;
};

void BM_WindowBesideService(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_SERVICE_FILES", 2000);
  const int rounds = benchSetting("VANDREL_BENCH_WINDOW_ROUNDS", 3);
  const QByteArray content(benchSetting("VANDREL_BENCH_SERVICE_KB", 10) * 1024, 'v');
  for (auto _ : state) {
    std::vector<double> service, window, idleKeys, busyKeys;
    for (int round = 0; round < rounds; ++round) {
      {
        const DemoProgram program({QStringLiteral("-service"), QStringLiteral("-multivandrel")});
        const double seconds = program.moveMany(count, content);
        if (seconds < 0) {
          state.SkipWithError("not every file reached the target (service)");
          return;
        }
        service.push_back(count / seconds);
      }
      const VirtualDisplay display;
      if (display.name().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
      }
      QProcessEnvironment environment;
      environment.insert(QStringLiteral("DISPLAY"), display.name());
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
      environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
      const DemoProgram program({QStringLiteral("-regstart"), QStringLiteral("-multivandrel")}, environment,
                                QStringLiteral("starting thread CMonitorFolders"));
      KeyProbe keys(display.name());
      if (!keys.ready()) {
        state.SkipWithError("the main window did not show");
        return;
      }
      for (int i = 0; i < 5; ++i) idleKeys.push_back(keys.openMenu());
      const std::size_t roundStart = busyKeys.size();
      std::atomic<bool> moving{true};
      std::thread presses([&] {
        while (moving) {
          busyKeys.push_back(keys.openMenu());
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
      });
      const double seconds = program.moveMany(count, content);
      moving = false;
      presses.join();
      if (seconds < 0) {
        state.SkipWithError("not every file reached the target (window)");
        return;
      }
      window.push_back(count / seconds);
      // Each round's figures beside the medians: on a shared machine the
      // slowest press of one round tells more than the pooled one.
      const std::vector<double> roundKeys(busyKeys.begin() + std::ptrdiff_t(roundStart), busyKeys.end());
      std::fprintf(stderr,
                   "round %d: service %.0f files/s, window %.0f files/s (%.2f), %zu key presses: median %.1f ms, "
                   "slowest %.1f ms\n",
                   round + 1, service.back(), window.back(), window.back() / service.back(), roundKeys.size(),
                   median(roundKeys), roundKeys.empty() ? 0.0 : *std::max_element(roundKeys.begin(), roundKeys.end()));
    }
    const bool unanswered = std::any_of(busyKeys.begin(), busyKeys.end(), [](double ms) { return ms < 0; }) ||
                            std::any_of(idleKeys.begin(), idleKeys.end(), [](double ms) { return ms < 0; });
    state.SetIterationTime(count / median(window));
    state.counters["service_files_per_s"] = median(service);
    state.counters["window_files_per_s"] = median(window);
    state.counters["window_to_service"] = median(window) / median(service);
    state.counters["key_idle_ms"] = median(idleKeys);
    state.counters["key_median_ms"] = median(busyKeys);
    state.counters["key_max_ms"] = busyKeys.empty() ? 0 : *std::max_element(busyKeys.begin(), busyKeys.end());
    state.counters["key_presses"] = double(busyKeys.size());
    if (unanswered) state.SkipWithError("a key press was not answered within 5 s");
  }
}
BENCHMARK(BM_WindowBesideService)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
