/*
 * Sets up the samples in two steps: importFirst() opens the sample folder, imports one flow and
 * hands the PDF copy to a worker, then asks the window to call for the second step, importMore().
 * Paths come from sample(), and a sample that is not found is skipped without a message box. A
 * refused flow ends in a message box and a failed copy in the debug log, and neither stops the
 * remaining steps.
 */
#include "gui/presenters/FirstRunSamples.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/ProgramPaths.h"
#include "dialogs/presenters/Prompts.h"
#include "io/AsideFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace gui {

namespace {

// The shipped sample is a few pages; anything larger is not one.
constexpr qint64 maxSamplePdf = 64 * 1024 * 1024;

// Copies `pdf` to `target` through the safe writer (the work folder is where
// others drop files); what went wrong, empty when it went well.
QString copySample(const QString& pdf, const QString& workFolder, const QString& target) {
  // A file already at the target counts as success: it is neither replaced nor reported.
  if (QFileInfo::exists(target)) return {};
  if (!QDir().mkpath(workFolder)) return QStringLiteral("cannot create %1").arg(workFolder);
  QFile sample(pdf);
  if (!sample.open(QIODevice::ReadOnly)) return sample.errorString();
  // Checked before readAll(), which takes the whole file into memory.
  if (sample.size() > maxSamplePdf) return QStringLiteral("larger than %1 bytes").arg(maxSamplePdf);
  const QByteArray bytes = sample.readAll();
  if (!io::writeWholeFile(target, bytes, io::deliveryMode(), false)) return QString::fromLocal8Bit(std::strerror(errno));
  return {};
}

}  // namespace

FirstRunSamples::FirstRunSamples(dialogs::Prompts& prompts, QString programFolder, QStringList sampleFolders, View view)
    : prompts_(prompts), programFolder_(std::move(programFolder)), sampleFolders_(std::move(sampleFolders)),
      view_(std::move(view)), copier_({{}, [](const QString& failure) {
                                         if (!failure.isEmpty()) debugLog("first run: could not copy the sample PDF: %s", failure);
                                       }}) {}

QString FirstRunSamples::sample(const QString& relative) const {
  for (const QString& base : sampleFolders_) {
    const QString path = platform::joinPath(base, relative);
    if (QFileInfo::exists(path)) return path;
  }
  return {};
}

void FirstRunSamples::importFirst() {
  if (const QString samples = sample(QStringLiteral("Sample Files")); !samples.isEmpty()) prompts_.openFolder(samples);
  importSampleFlow(QStringLiteral("Single Actions.xml"), true);
  if (const QString pdf = sample(QStringLiteral("workflow/quorvane.pdf")); !pdf.isEmpty()) {
    const QString workFolder = ProgramPaths::forFolder(programFolder_, {}).workFolder;
    const QString target = platform::joinPath(workFolder, QStringLiteral("quorvane.pdf"));
    // The work captures copies of the three paths and not this, so the worker thread touches no
    // member. An empty result means success, and the report set in the constructor then logs
    // nothing.
    copier_.start([pdf, workFolder, target](const dialogs::DialogWork&) {
      const QString failure = copySample(pdf, workFolder, target);
      return failure.isEmpty() ? failure : QStringLiteral("%1 to %2: %3").arg(pdf, target, failure);
    });
  }
  view_.importMoreLater();
}

void FirstRunSamples::importMore() {
  importSampleFlow(QStringLiteral("Multiple Actions.xml"), false);
  importSampleFlow(QStringLiteral("Multiple input + Distiller.xml"), false);
}

void FirstRunSamples::importSampleFlow(const QString& name, bool makeCurrent) {
  const QString path = sample(platform::joinPath(QStringLiteral("Flows"), name));
  if (path.isEmpty()) {
    debugLog("first run: no sample flow %s", name);
    return;
  }
  // Caught for each flow, so a refusal of the first import in importMore() does not keep the
  // second from running.
  try {
    view_.importFlowFile(path, makeCurrent);
  } catch (const CWException& error) {
    view_.messageBox(error.message());
  }
}

}  // namespace gui
