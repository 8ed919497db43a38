// The body of the Acrobat Distiller convert type (ConvertTypes.h).
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/types/DistillerEngine.h"
#include "convert/types/StandinRunner.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "platform/Paths.h"
#include "standins/StandinFaults.h"

namespace {

// The sink follows one file: its progress, for the length of the job.
class SinkFile {
 public:
  // The sink belongs to the engine and outlives the job, so text collected for an earlier file
  // must be cleared or it would end up in this file's log.
  SinkFile(CPdfEventSink& sink, File& file) : sink_(sink) {
    sink_.clearLog();
    sink_.setFile(&file);
  }
  // Runs on every way out, exceptions included, so that a later event cannot write progress
  // through a pointer to a file that is gone. The log text stays until the next job clears it.
  ~SinkFile() { sink_.setFile(nullptr); }
  SinkFile(const SinkFile&) = delete;
  SinkFile& operator=(const SinkFile&) = delete;

 private:
  CPdfEventSink& sink_;
};

}  // namespace

// The PDF is made in the temp folder and moved only after Distiller succeeds, so a failed run puts
// no partial PDF in the destination folder. The log is written there directly.
void distillPS(ConvertJob& job) {
  File& file = job.file;
  const actions::AConvert& action = job.action;
  debugLog("AConvert::distillPS %s%s %x", file.folder, file.name, traceAddress(&file));
  job.engines.initEngines(action);
  auto& engine = static_cast<DistillerEngine&>(job.engines.get(EngineSlot::distiller, "Could not initialize distiller"));
  const QString pdfName = changeExtension(file.name, QStringLiteral("pdf"), true);
  const QString tempPdf = platform::joinPath(job.tempFolder, pdfName);
  const QString logPath =
      platform::joinPath(destinationFolderPath(job), changeExtension(file.name, QStringLiteral("log"), true));
  CPdfEventSink& sink = engine.sink();
  const SinkFile following(sink, file);
  // With the destination list in use, the matching entry names the profile
  // (no entry: the file fails with the list's own text).
  const QString profileName = action.destinationListInUse()
                                  ? action.destinationPrefixes->findMatch(file, nullptr, true, nullptr)->text
                                  : action.filePath;
  QString profilePath;
  engine.profiles().find(profileName, &profilePath);
  const QString gsLog = platform::joinPath(job.tempFolder, changeExtension(file.name, QStringLiteral("gslog"), true));
  try {
    // A result below 1 is a failure. The log is then saved whatever saveWarningLog says, and
    // before the throw, because the save at the end is not reached.
    if (engine.distiller().FileToPDF(file.tempName, tempPdf, profilePath, standinRunner(job, gsLog)) < 1) {
      sink.saveLog(logPath);
      throwFail("Distiller could not create PDF");
    }
    debugLog("distiller done");
  } catch (const platform::standin::AutomationError& e) {
    // A crash is reported with its code and text only; no log is saved on this path.
    const QString message = QString::fromUtf8(e.what());
    debugLog("distiller com error COMcrash %lu %s", e.code(), message);
    throwW("Distiller crashed while processing file, error %lu %s", e.code(), message);
  }
  moveToDestination(job, tempPdf, pdfName);
  // For a successful job the log is optional, and it is written only once the PDF has been
  // delivered.
  if (action.saveWarningLog) sink.saveLog(logPath);
}
