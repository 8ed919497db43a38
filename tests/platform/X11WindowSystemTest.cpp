// The X11 desktop's windows on an X server of the test's own: other
// programs' windows (xmessage, xev) are found by title and class, their
// places are known, a click reaches the window under it, and a window that
// went away answers with nothing.
#include "platform/X11WindowSystem.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

QProcessEnvironment x11TestEnvironment(const std::vector<std::pair<QString, QString>>& values) {
  QProcessEnvironment environment;
  for (const auto& [name, value] : values) environment.insert(name, value);
  return environment;
}

// A program of the test's own on the X server, and the backend over that server.
struct X11TestDesktop {
  testsupport::XServer x;
  std::unique_ptr<platform::WindowSystem> windows =
      platform::desktopWindowSystem(x11TestEnvironment({{QStringLiteral("DISPLAY"), x.display()}}));

  testsupport::ChildOptions onDisplay() const {
    testsupport::ChildOptions options;
    options.environment = {{QStringLiteral("DISPLAY"), x.display()}};
    return options;
  }
  // The visible top-level window of that class and title, once it is shown.
  platform::WindowId shown(const QString& className, const QString& title) const {
    platform::WindowId window = 0;
    testsupport::eventually([&] {
      window = windows->findTopLevel(className, title);
      return window != 0 && windows->isVisible(window);
    });
    return window;
  }
};

const QString x11TestTitle = QStringLiteral("Vandrel test dialog");

TEST(X11WindowSystem, FindsAnotherProgramsDialogByTitleAndClassUntilItCloses) {
  X11TestDesktop desktop;
  ASSERT_TRUE(desktop.windows->seesOtherPrograms()) << "Xvfb did not start";
  testsupport::ChildProcess dialog(QStringLiteral("xmessage"),
                                   {QStringLiteral("-title"), x11TestTitle, QStringLiteral("-geometry"),
                                    QStringLiteral("+200+150"), QStringLiteral("Monitor me")},
                                   desktop.onDisplay());
  platform::WindowSystem& windows = *desktop.windows;
  const platform::WindowId window = desktop.shown(QStringLiteral("Xmessage"), x11TestTitle);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(windows.text(window), x11TestTitle);
  EXPECT_EQ(windows.className(window), QStringLiteral("Xmessage"));
  EXPECT_EQ(windows.controlId(window), -1);
  EXPECT_EQ(windows.topLeft(window), QPoint(200, 150));
  EXPECT_EQ(std::ranges::count(windows.topLevelWindows(), window), 1);
  EXPECT_EQ(windows.findTopLevel(QStringLiteral("Xmessage"), QStringLiteral("Another title")), 0u);
  EXPECT_EQ(windows.findTopLevel(QStringLiteral("XTerm"), x11TestTitle), 0u);
  // The toolkit's form holds the message and the button: windows without names.
  const std::vector<platform::WindowId> form = windows.children(window);
  ASSERT_EQ(form.size(), 1u);
  const std::vector<platform::WindowId> controls = windows.children(form.front());
  ASSERT_GE(controls.size(), 2u);
  EXPECT_EQ(windows.text(controls.front()), QString());

  dialog.kill();
  EXPECT_TRUE(testsupport::eventually([&] { return windows.findTopLevel(QStringLiteral("Xmessage"), x11TestTitle) == 0; }));
  EXPECT_EQ(windows.text(window), QString());
  EXPECT_EQ(windows.className(window), QString());
  EXPECT_FALSE(windows.isVisible(window));
  EXPECT_EQ(windows.topLeft(window), QPoint());
  EXPECT_TRUE(windows.children(window).empty());
  windows.bringToFront(window);
}

// xev reports the button events its window receives.
TEST(X11WindowSystem, AClickReachesTheWindowUnderIt) {
  X11TestDesktop desktop;
  ASSERT_TRUE(desktop.windows->seesOtherPrograms()) << "Xvfb did not start";
  testsupport::ChildProcess events(QStringLiteral("xev"),
                                   {QStringLiteral("-name"), x11TestTitle, QStringLiteral("-geometry"),
                                    QStringLiteral("200x150+300+200"), QStringLiteral("-event"), QStringLiteral("button")},
                                   desktop.onDisplay());
  platform::WindowSystem& windows = *desktop.windows;
  const platform::WindowId window = desktop.shown(QString(), x11TestTitle);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(windows.topLeft(window), QPoint(300, 200));
  desktop.x.xdotool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("20")});
  windows.bringToFront(window);
  windows.click(windows.topLeft(window) + QPoint(100, 120));
  EXPECT_TRUE(testsupport::eventually([&] {
    const QByteArray output = events.output();
    return output.contains("ButtonPress event") && output.contains("ButtonRelease event") &&
           output.contains("root:(400,320)");
  })) << events.output().constData();
  // The pointer is back where it was.
  EXPECT_TRUE(desktop.x.xdotool({QStringLiteral("getmouselocation")}).startsWith("x:10 y:20 "));
}

// The desktop session ends: the program goes on, and sees nothing from then on.
TEST(X11WindowSystem, OutlivesItsXServer) {
  auto x = std::make_unique<testsupport::XServer>();
  ASSERT_FALSE(x->display().isEmpty()) << "Xvfb did not start";
  platform::X11WindowSystem windows(x->display().toLocal8Bit().constData());
  ASSERT_TRUE(windows.seesOtherPrograms());
  x.reset();
  EXPECT_TRUE(windows.topLevelWindows().empty());
  EXPECT_FALSE(windows.seesOtherPrograms());
  EXPECT_EQ(windows.findTopLevel(QString(), x11TestTitle), 0u);
  windows.click(QPoint(10, 10));
}

// Where no X11 display opens, or the session is Wayland's, nothing is seen.
TEST(X11WindowSystem, SeesOtherProgramsOnlyOnAnX11Display) {
  testsupport::XServer x;
  ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
  const struct {
    std::vector<std::pair<QString, QString>> environment;
    bool sees;
  } cases[] = {
      {{{QStringLiteral("DISPLAY"), x.display()}}, true},
      {{{QStringLiteral("DISPLAY"), x.display()}, {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0")}}, false},
      {{}, false},
      {{{QStringLiteral("DISPLAY"), QStringLiteral(":65000")}}, false},
  };
  for (const auto& testCase : cases) {
    const std::unique_ptr<platform::WindowSystem> windows =
        platform::desktopWindowSystem(x11TestEnvironment(testCase.environment));
    EXPECT_EQ(windows->seesOtherPrograms(), testCase.sees) << testCase.environment.size();
  }
  EXPECT_FALSE(platform::X11WindowSystem(":65000").seesOtherPrograms());
}

}  // namespace
