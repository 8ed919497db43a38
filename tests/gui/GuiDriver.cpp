#include "GuiDriver.h"

#include "actions/ActionFactory.h"
#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/CStateStatusBar.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace guitest {

bool eventuallyWithEvents(const std::function<bool()>& condition, int timeoutMs) {
  return testsupport::eventually(
      [&] {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
      },
      timeoutMs);
}

GuiDriver::GuiDriver(QString programFolder, QString hotFolder, gui::FrameStart start)
    : folder_(std::move(programFolder)),
      hotFolder_(std::move(hotFolder)),
      profile_(QDir(folder_).filePath(QStringLiteral("Vandrel.ini"))),
      backend_([this] { return load(); }, [this] { return engine_.get(); }, 0) {
  start.programFolder = folder_;
  start.answerBox = [this](const QString& text, int) {
    boxes_ << text;
    return platform::MessageBoxResult::ok;
  };
  frame_ = std::make_unique<gui::CMainFrame>(backend_, profile_, nullptr, std::move(start));
}

GuiDriver::~GuiDriver() {
  if (!frame_->isHidden() || !frame_->closing()) {
    frame_->OnEndSession();
    eventuallyWithEvents([this] { return frame_->isHidden(); });
  }
  frame_.reset();
  if (engine_) {
    engine_->stopProcessing();
    engine_->freeModel();
  }
  engine_.reset();
}

bool GuiDriver::load() {
  const QString programFile = QDir(folder_).filePath(QStringLiteral("vandrel"));
  engine_ = std::make_unique<VandrelEngine>(ProgramPaths::forFolder(folder_, programFile), CommandLineSwitches{},
                                            profile_, EngineIdentity{QStringLiteral("0,1,0,1 test"),
                                                                     QStringLiteral("host"), QStringLiteral("user")});
  actions::installActionReader(engine_->services().settingsFile.hooks());
  return engine_->load();
}

QString demoHome(const QTemporaryDir& folder) {
  const testsupport::ProgramRun setup =
      testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {folder.path()});
  EXPECT_EQ(setup.exitCode, 0) << setup.errors.toStdString();
  return folder.path();
}

bool GuiDriver::waitUntilLoaded() {
  return eventuallyWithEvents([this] { return frame_->loaded(); });
}

void GuiDriver::play(const QString& script) {
  for (const QString& line : script.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList command = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!command.isEmpty()) run(command);
  }
}

void GuiDriver::run(const QStringList& command) {
  const QString& verb = command[0];
  const auto expect = [&command](bool done) {
    if (!done) throw std::runtime_error("GUI driver: no success with \"" + command.join(u' ').toStdString() + '"');
  };
  const auto path = [this](const QString& relative) { return QDir(folder_).filePath(relative); };
  if (verb == QLatin1String("start") || verb == QLatin1String("stop")) {
    expect(frame_->connected() == (verb == QLatin1String("stop")));
    frame_->startStop();
  } else if (verb == QLatin1String("close")) {
    frame_->close();
  } else if (verb == QLatin1String("endsession")) {
    frame_->OnEndSession();
  } else if (verb == QLatin1String("drop") || verb == QLatin1String("dropsized")) {
    // Written beside the folder, then renamed into it: the file appears whole.
    const QString staging = path(QStringLiteral("staging"));
    QDir().mkpath(staging);
    const QByteArray content = verb == QLatin1String("drop")
                                   ? command.mid(2).join(u' ').toUtf8()
                                   : testsupport::randomBytes(command[2].toInt() << 20, 48);
    testsupport::writeFile(staging + u'/' + command[1], content);
    expect(QFile::rename(staging + u'/' + command[1], path(hotFolder_) + u'/' + command[1]));
  } else if (verb == QLatin1String("waitfile")) {
    expect(eventuallyWithEvents([&] { return QFile::exists(path(command[1])); }));
  } else if (verb == QLatin1String("waitgone")) {
    expect(eventuallyWithEvents([&] { return !QFile::exists(path(command[1])); }));
  } else if (verb == QLatin1String("waitstopped")) {
    expect(eventuallyWithEvents([this] { return !frame_->stopPending() && !backend_.schedulerRunning(); }));
  } else if (verb == QLatin1String("waitpane")) {
    const QString text = command.mid(2).join(u' ');
    expect(eventuallyWithEvents([&] { return frame_->stateStatusBar().paneText(command[1].toInt()) == text; }));
  } else {
    expect(false);
  }
}

}  // namespace guitest
