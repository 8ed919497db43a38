// The conversion worker: takes the files that a Convert action queued
// (state 11), empties the conversion temporary folder, runs the body of the
// action's convert type (ConvertTypes.h) and then sends the file on: out of
// the system when its temporary copy is no longer needed, to the next action
// otherwise. A body's CWException fails the file (fail-now flag) or retries it; a
// component crash retries it; every failure releases the engines.
//
// One conversion at a time: the engine slots and the temporary folder belong
// to the worker's thread and need no lock.
#pragma once

#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/QueueWorker.h"
#include "convert/types/ImageReadAhead.h"

#include <memory>
#include <unordered_set>

struct EngineServices;
class FlowModel;
struct ProgramPaths;
class WorkerRegistry;

namespace platform {
class IniProfile;
}

struct ConvertEnvironment {
  std::shared_ptr<EngineServices> services;
  QString tempFolder;  // "VandrelConvertTemp" in the program folder
  ConvertLimits limits;
  QString imageMagickProgram;  // empty: none on this machine
  // registry.ini: the stand-ins' registry (Distiller's profile folders,
  // Acrobat's conversion settings).
  std::shared_ptr<platform::IniProfile> registry;
};

class CConvert : public QueueWorker {
 public:
  explicit CConvert(ConvertEnvironment environment);
  ~CConvert() override;

  // The engine slots (stand-ins plug their factories in before the start).
  ConvertEngines& engines() { return engines_; }
  const std::shared_ptr<platform::IniProfile>& registry() const { return environment_.registry; }

 protected:
  void go() override;

 private:
  void processFile(File& file, actions::AConvert& action) override;
  void setAsideWorkAhead() override;
  // `listText`: the body's text for the file's line in finished.log (ConvertJob::listText).
  void finish(File& file, const actions::AConvert& action, const QString& listText);
  void componentCrashed(File& file, actions::AConvert& action, const QString& what, bool acrobat);
  void emptyTempFolder() const;

  const ConvertEnvironment environment_;
  ConvertEngines engines_;
  // The bodies' trace counts (worker thread only).
  ConvertTotals totals_;
  // The actions this worker has converted a file of (worker thread only).
  std::unordered_set<const actions::AConvert*> convertedActions_;
  // The next queued Create PDF picture, read on a second thread meanwhile.
  ImageReadAhead readAhead_;
};

// True when no later action needs the file's temporary copy: without
// per-action flags, when the current action does not copy; with them, when
// exactly one action is left undone and it does not copy.
bool isLastUse(const File& file);

// The worker's environment for this program folder: the temporary folder,
// the time limits of programs and scripts from the profile (section
// "Settings", "programtimelimit" and "scripttimelimit", in seconds) and
// the largest picture decoded (section "Limits", "maximagemegapixels").
ConvertEnvironment convertEnvironmentFor(const ProgramPaths& paths, const platform::IniProfile& profile,
                                         std::shared_ptr<EngineServices> services);

// The program's one memory budget for pictures (PixelBudget.h), shared by
// every worker that decodes them: section "Limits", "maximagememorymb", in
// MiB (absent: 768; at least 64).
std::shared_ptr<image::PixelBudget> pixelBudgetFrom(const platform::IniProfile& profile);

// Puts a conversion worker into the scheduler's convert slot and lets the
// convert queue of its engine's model wake it; the worker is returned for its
// engine factories.
std::shared_ptr<CConvert> registerConvertWorker(WorkerRegistry& registry, ConvertEnvironment environment);
// Takes the worker out of the registry and the convert queue's wake (in `model`'s table).
void unregisterConvertWorker(WorkerRegistry& registry, FlowModel& model, const CConvert& worker);
