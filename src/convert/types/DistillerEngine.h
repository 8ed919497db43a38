// The Distiller engine slot: the Distiller stand-in with its event sink
// `CPdfEventSink` connected, and the job-options list the worker built once
// when the program started (profiles added later are found after a restart).
#pragma once

#include "convert/ConvertEngines.h"
#include "standins/Distiller.h"
#include "standins/DistillerProfiles.h"

#include <QString>

#include <memory>

class File;

// Receives Distiller's events: keeps the job's log and raises the file's
// progress. Used on the conversion worker's thread only.
class CPdfEventSink : public platform::standin::DistillerEvents {
 public:
  // True when the sink was advised on the object's events.
  bool connect(platform::standin::PdfDistiller& distiller);
  void disconnect();
  // Writes the log text to `path` (aside, then renamed); a failure goes to
  // the user log ("Could not save distiller logfile %s, error %s").
  void saveLog(const QString& path) const;

  // The file whose progress the percentages raise (null: none).
  void setFile(File* file) { file_ = file; }
  void clearLog() { log_.clear(); }
  const QString& logText() const { return log_; }

  void OnLogMessage(const QString& message) override;
  void OnJobStart(const QString&, const QString&) override {}
  void OnJobDone(const QString&, const QString&) override {}
  void OnJobFail(const QString&, const QString&) override {}
  void OnPercentDone(int percent) override;
  void OnPageNumber(int page) override;

 private:
  platform::standin::PdfDistiller* distiller_ = nullptr;
  File* file_ = nullptr;
  QString log_;
};

class DistillerEngine : public ConvertEngine {
 public:
  // Null when the object cannot be made or its events cannot be connected.
  static std::unique_ptr<DistillerEngine> create(std::shared_ptr<const platform::standin::DistillerProfiles> profiles);
  ~DistillerEngine() override;

  platform::standin::PdfDistiller& distiller() { return *distiller_; }
  CPdfEventSink& sink() { return sink_; }
  const platform::standin::DistillerProfiles& profiles() const { return *profiles_; }

 private:
  DistillerEngine(std::unique_ptr<platform::standin::PdfDistiller> distiller,
                  std::shared_ptr<const platform::standin::DistillerProfiles> profiles);

  std::unique_ptr<platform::standin::PdfDistiller> distiller_;
  std::shared_ptr<const platform::standin::DistillerProfiles> profiles_;
  CPdfEventSink sink_;
};
