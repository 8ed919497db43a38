// The running program's engine with the workers of the layers above it
// (conversion, preflight, Photoshop, InDesign, mail), plugged into the
// application's start-up and shut-down hooks; in window mode also the main
// window, which the run opens in place of the headless loop.
#pragma once

#include <memory>

class CVandrelApp;
class VandrelEngine;

namespace program {

class EngineBackend;

class ProgramEngine {
 public:
  // Sets the application's hooks: this object outlives the application's run
  // and exit.
  explicit ProgramEngine(CVandrelApp& app);
  ~ProgramEngine();
  ProgramEngine(const ProgramEngine&) = delete;
  ProgramEngine& operator=(const ProgramEngine&) = delete;

  // Window mode: the run opens the main window over this engine.
  void openWindowOnRun();

 private:
  struct LayerWorkers;

  void connectEngine();
  bool loadConfiguration();
  void freeModel();

  CVandrelApp& app_;
  bool windowMode_ = false;
  std::unique_ptr<VandrelEngine> engine_;
  std::unique_ptr<LayerWorkers> workers_;
  std::unique_ptr<EngineBackend> window_;
};

}  // namespace program
