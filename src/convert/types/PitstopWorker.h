// The PitStop preflight worker: takes the files that a Convert action of the
// type "Pitstop Preflight" queued (state 17), preflights each with the
// PitStop library (state 18), saves the report and the processed PDF by
// outcome into the action's destination folder, and sends the file on.
//
// The library is the stand-in of standins/PreflightLibrary.h, found
// under the installation that PitstopResources located; only this worker's
// thread calls it. A library error (code above 2000) sends the file to the
// retry path; a failed name insertion fails it (fail-now flag).
#pragma once

#include "convert/QueueWorker.h"
#include "model/settings/PitstopSettings.h"
#include "standins/PreflightLibrary.h"

#include <memory>

struct EngineServices;
class FlowModel;
class File;
class WorkerRegistry;

namespace actions {
class AConvert;
}

namespace platform {
class IniProfile;
}

struct PitstopEnvironment {
  std::shared_ptr<EngineServices> services;
  std::shared_ptr<const PitstopResources> resources;
};

class CPitstop : public QueueWorker {
 public:
  explicit CPitstop(PitstopEnvironment environment);
  ~CPitstop() override;

  const PitstopResources& resources() const { return *environment_.resources; }
  // Preflights one file; throws CWException. On the worker's thread.
  void preflight(actions::AConvert& action, File& file);

 protected:
  void go() override;

 private:
  void startLibrary();
  // Without an installation: says so once and waits for the stop.
  void waitWithoutInstallation();
  void processFile(File& file, actions::AConvert& action) override;
  // Logs a warning (1 to 2000) or throws for an error (above 2000).
  void checkResult(platform::standin::EPL_Result code, const QString& step);
  // Echoes a failed call to standard output with the library's text.
  void echoFailure(const char* what, platform::standin::EPL_Result code);
  // The library's progress callback: 1 asks it to stop.
  int progress(double fraction);

  const PitstopEnvironment environment_;
  platform::standin::PreflightLibrary library_;
  bool started_ = false;  // library start-up attempted (worker thread and destructor only)
  bool startFailureLogged_ = false;  // worker thread only
};

// The environment for this program: the installation is searched under
// Vandrel.ini "Settings", "pitstopprogramfiles" (default "/opt").
PitstopEnvironment pitstopEnvironmentFor(const platform::IniProfile& profile, std::shared_ptr<EngineServices> services);

// Puts a preflight worker into the scheduler's PitStop slot and lets the
// PitStop queue of its engine's model wake it; the unregistering takes both
// away again (the wake from `model`'s table).
std::shared_ptr<CPitstop> registerPitstopWorker(WorkerRegistry& registry, PitstopEnvironment environment);
void unregisterPitstopWorker(WorkerRegistry& registry, FlowModel& model, const CPitstop& worker);
