/*
 * Connects a Distiller object to a sink that turns its events into log text and file progress, and
 * keeps that connection within the lifetime of both. The engine is built first and its sink
 * connected last, so an engine that is handed out already receives events. During a job the
 * messages pile up in the sink until the log is saved or cleared, while percentages go to the file
 * set at that moment.
 */
#include "convert/types/DistillerEngine.h"

#include "app/Logs.h"
#include "io/AsideFile.h"
#include "model/files/File.h"
#include "platform/SystemError.h"
#include "platform/ghostscript/GSModule.h"


bool CPdfEventSink::connect(platform::standin::PdfDistiller& distiller) {
  if (!distiller.advise(this)) return false;
  // Remembered only after advise succeeded, so disconnect() after a failed connect does nothing.
  distiller_ = &distiller;
  return true;
}

void CPdfEventSink::disconnect() {
  if (distiller_) distiller_->unadvise();
  distiller_ = nullptr;
}

void CPdfEventSink::saveLog(const QString& path) const {
  // A log that cannot be written is reported to the user log only; the job goes on.
  if (io::writeWholeFile(path, log_.toUtf8(), io::deliveryMode())) return;
  writelog("Could not save distiller logfile %s, error %s", path, platform::systemErrorText(errno));
}

void CPdfEventSink::OnLogMessage(const QString& message) { log_ += message; }

void CPdfEventSink::OnPercentDone(int percent) {
  debugLog("CPdfEventSink::OnPercentDone %i %x", percent, traceAddress(file_));
  // A size of 150 at 50 percent gives 150 * 50 / 100 = 75. Without a file the event is only
  // traced.
  if (file_) file_->bytesDone = file_->size * percent / 100;
}

void CPdfEventSink::OnPageNumber(int page) { debugLog("CPdfEventSink::OnPageNumber %i", page); }

std::unique_ptr<DistillerEngine> DistillerEngine::create(
    std::shared_ptr<const platform::standin::DistillerProfiles> profiles) {
  auto distiller = platform::standin::PdfDistiller::create(platform::ghostscript::consoleProgram());
  if (!distiller) return nullptr;
  std::unique_ptr<DistillerEngine> engine(new DistillerEngine(std::move(distiller), std::move(profiles)));
  if (!engine->sink_.connect(*engine->distiller_)) return nullptr;
  return engine;
}

DistillerEngine::DistillerEngine(std::unique_ptr<platform::standin::PdfDistiller> distiller,
                                 std::shared_ptr<const platform::standin::DistillerProfiles> profiles)
    : distiller_(std::move(distiller)), profiles_(std::move(profiles)) {}

// The destructor body runs before the members are destroyed, and sink_, declared last, goes first.
// Without this call the distiller would still be advised on a sink that no longer exists.
DistillerEngine::~DistillerEngine() { sink_.disconnect(); }
