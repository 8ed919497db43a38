// The Photoshop worker: owns the one Photoshop application object (the
// stand-in of standins/PhotoshopApplication.h), takes the files that
// a Convert action of the type "Execute Photoshop Action" queued (state 15),
// runs the action on each (state 16, PhotoshopAction.h) and passes the file
// on. Creating the application also reads the names of its recorded
// actions, which the settings page offers (PhotoshopPage.h).
//
// Threads: every call into the application runs on the worker's thread.
// The action names are written by that thread and read by the settings
// page's thread; `namesMutex_` guards them. The ready event is set once an
// attempt to create the application ended, and reset when the thread ends
// after a normal stop (a failed creation leaves it set).
// The enabled flag is cleared by the configuration check when it starts and
// set by the check of a Convert action of this type; the scheduler starts
// the worker only while it is set.
#pragma once

#include "convert/QueueWorker.h"
#include "platform/Event.h"
#include "standins/PhotoshopApplication.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

struct EngineServices;
class FlowModel;
class File;
class WorkerRegistry;

namespace platform {
class IniProfile;
}

struct PhotoshopEnvironment {
  std::shared_ptr<EngineServices> services;
  // registry.ini: Photoshop's class and the local server that serves it.
  std::shared_ptr<platform::IniProfile> registry;
  platform::standin::PhotoshopApplication::Options application;
  std::shared_ptr<std::atomic<bool>> enabled = std::make_shared<std::atomic<bool>>(false);
};

class CPhotoShop : public QueueWorker {
 public:
  static constexpr std::uint32_t idleWaitMs = 1'800'000;

  explicit CPhotoShop(PhotoshopEnvironment environment);
  ~CPhotoShop() override;

  bool enabled() const { return environment_.enabled->load(); }
  void setEnabled(bool on) { environment_.enabled->store(on); }
  platform::Event& readyEvent() { return readyEvent_; }
  // A copy of the application's action names, in its order.
  QStringList actionNames() const;

  // Used by the action, on the worker's thread only.
  platform::standin::PhotoshopApplication* application() { return application_.get(); }
  const QString& lastErrorText() const { return lastErrorText_; }
  unsigned long lastResult() const { return lastResult_; }
  // True when the executed event reported an error; its text is then the
  // last error text.
  bool checkResult(const platform::standin::ActionDescriptor& result);
  // Closes the application, ends its process, and creates it again; throws
  // CWException (fail-now flag) when the creation fails.
  void restartApp() override;

 protected:
  void go() override;

 private:
  void CreateInstance();
  void Close();
  void processFile(File& file, actions::AConvert& action) override;

  const PhotoshopEnvironment environment_;
  platform::Event readyEvent_{true, false};
  std::unique_ptr<platform::standin::PhotoshopApplication> application_;
  mutable std::mutex namesMutex_;
  QStringList actionNames_;  // guarded by namesMutex_
  QString lastErrorText_;
  unsigned long lastResult_ = 0;
};

// The environment for this program folder: registry.ini, the stand-in beside
// the program, and the call time limit from Vandrel.ini "Settings",
// "photoshoptimelimit" (seconds, default 600).
PhotoshopEnvironment photoshopEnvironmentFor(const QString& programFolder, const platform::IniProfile& profile,
                                             std::shared_ptr<EngineServices> services);

// Puts the worker into the scheduler's Photoshop slot, started while it is
// enabled, and lets the Photoshop queue of its engine's model wake it; the
// unregistering takes both away again (the wake from `model`'s table).
std::shared_ptr<CPhotoShop> registerPhotoshopWorker(WorkerRegistry& registry, PhotoshopEnvironment environment);
void unregisterPhotoshopWorker(WorkerRegistry& registry, FlowModel& model, const CPhotoShop& worker);
