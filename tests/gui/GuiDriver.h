// The test-only GUI driver: the real main window over the real engine on a
// program folder of the test's own (Vandrel.XML, Projects.XML, Vandrel.ini),
// under the offscreen platform. It plays a script of commands and records
// the message boxes the window shows (answering them with the box's default).
//
// Commands, one per line:
//   start | stop | close | endsession       the window's own commands
//   drop <name> <text>                      writes a file into the hot folder
//   dropsized <name> <megabytes>            the same with that many megabytes of data
//   waitfile <path> | waitgone <path>       until a file (relative to the program folder) exists / is gone
//   waitstopped                             until a stop of processing has completed
//   waitpane <pane> <text>                  until a status bar pane shows the text
// A failed wait throws std::runtime_error naming the command.
#pragma once

#include "gui/CMainFrame.h"
#include "gui/EngineBackend.h"
#include "platform/IniProfile.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class VandrelEngine;

namespace guitest {

class GuiDriver {
 public:
  // `hotFolder` is where "drop" writes (relative to the program folder).
  GuiDriver(QString programFolder, QString hotFolder, gui::FrameStart start = {});
  ~GuiDriver();

  gui::CMainFrame& frame() { return *frame_; }
  // The engine the loader made; null before loading.
  VandrelEngine* engine() { return engine_.get(); }
  platform::IniProfile& profile() { return profile_; }
  gui::EngineBackend& backend() { return backend_; }
  // Until loading has finished and the window is shown.
  bool waitUntilLoaded();
  bool closed() const { return frame_->isHidden() && frame_->closing(); }
  void play(const QString& script);
  const QStringList& boxes() const { return boxes_; }

 private:
  void run(const QStringList& command);
  bool load();

  QString folder_;
  QString hotFolder_;
  platform::IniProfile profile_;
  std::unique_ptr<VandrelEngine> engine_;
  gui::EngineBackend backend_;
  QStringList boxes_;
  std::unique_ptr<gui::CMainFrame> frame_;
};

// Fills `folder` with the configuration ./run.sh uses; its path.
QString demoHome(const QTemporaryDir& folder);

// Runs Qt's events until `condition` holds (false when the time ran out).
bool eventuallyWithEvents(const std::function<bool()>& condition, int timeoutMs = 30'000);

}  // namespace guitest
