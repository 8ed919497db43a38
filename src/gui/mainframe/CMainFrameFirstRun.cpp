// The first start of the window: the guide beside the window (code 34),
// which offers the Install dialog, and the sample flows (codes 26 and 27).
#include "gui/mainframe/CMainFrame.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/ProgramPaths.h"
#include "dialogs/Balloon.h"
#include "dialogs/ModelessDialog.h"
#include "dialogs/Prompts.h"
#include "dialogs/tools/CFirstRunDlg.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/FrameBackend.h"
#include "io/AsideFile.h"
#include "model/settings/RootSettings.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace gui {

namespace {

// The shipped sample is a few pages; anything larger is not one.
constexpr qint64 maxSamplePdf = 64 * 1024 * 1024;

// A sample of the program folder (an operator's own), else the one shipped
// beside the program in samples/; empty when neither exists.
QString firstRunSample(const QString& programFolder, const QString& relative) {
  for (const QString& base :
       {programFolder, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("samples"))}) {
    const QString path = platform::joinPath(base, relative);
    if (QFileInfo::exists(path)) return path;
  }
  return {};
}

qint64 firstRunSteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void CMainFrame::firstRunImport() {
  if (const QString samples = firstRunSample(start_.programFolder, QStringLiteral("Sample Files")); !samples.isEmpty()) {
    prompts_->openFolder(samples);
  }
  importSampleFlow(QStringLiteral("Single Actions.xml"), true);
  // The sample PDF goes where the operator's first files go; an existing one stays.
  if (const QString pdf = firstRunSample(start_.programFolder, QStringLiteral("workflow/quorvane.pdf")); !pdf.isEmpty()) {
    const QString workFolder = ProgramPaths::forFolder(start_.programFolder, {}).workFolder;
    const QString target = platform::joinPath(workFolder, QStringLiteral("quorvane.pdf"));
    // Through the safe writer: the work folder is where others drop files.
    QFile sample(pdf);
    if (!QFileInfo::exists(target) &&
        (!QDir().mkpath(workFolder) || !sample.open(QIODevice::ReadOnly) || sample.size() > maxSamplePdf ||
         !io::writeWholeFile(target, sample.readAll(), io::deliveryMode(), false))) {
      debugLog("first run: could not copy %s to %s", pdf, target);
    }
  }
  channel_->post(platform::GuiMessage::firstRunMoreImports, nullptr);
  auto* balloon = findChild<dialogs::Balloon*>(QStringLiteral("firstRunBalloon"), Qt::FindDirectChildrenOnly);
  if (!balloon) {
    balloon = new dialogs::Balloon(this);
    balloon->setObjectName(QStringLiteral("firstRunBalloon"));
  }
  balloon->showAt(flowView_, QStringLiteral("Tooltip help"),
                  QStringLiteral("Hover mouse cursor over items in flow to display information"), 10);
}

void CMainFrame::firstRunMoreImports() {
  importSampleFlow(QStringLiteral("Multiple Actions.xml"), false);
  importSampleFlow(QStringLiteral("Multiple input + Distiller.xml"), false);
  raise();
  activateWindow();
  openFirstRunGuide();
}

void CMainFrame::showFirstRunDialog() {
  // Vandrel works without Quorvane: the window opens usable, and the guide
  // says how to connect Quorvane (its button runs the Install dialog).
  const RootSettings* settings = backend_.rootSettings();
  if (settings && settings->hostname.isEmpty()) {
    debugLog("first start without a Quorvane host: the window works without Quorvane, the guide offers the Install dialog");
  }
  openFirstRunGuide();
}

void CMainFrame::openFirstRunGuide() {
  if (!firstRun_) firstRun_ = std::make_unique<dialogs::ModelessDialog>();
  auto connect = [this] {
    if (backend_.schedulerRunning()) {
      prompts_->message(QStringLiteral("Stop processing first: Vandrel connects to Quorvane while processing is stopped"));
      return;
    }
    runInstall();
  };
  firstRun_->open(std::make_unique<dialogs::CFirstRunDlg>(profile_, *prompts_, firstRunSteadyMs, connect), *prompts_,
                  this);
}

void CMainFrame::importSampleFlow(const QString& name, bool makeCurrent) {
  const QString path = firstRunSample(start_.programFolder, platform::joinPath(QStringLiteral("Flows"), name));
  if (path.isEmpty()) {
    debugLog("first run: no sample flow %s", name);
    return;
  }
  try {
    flowCommands_.importFlowFile(path, makeCurrent);
  } catch (const CWException& error) {
    channel_->messageBox(error.message(), 0, platform::MessageBoxResult::ok);
  }
}

}  // namespace gui
