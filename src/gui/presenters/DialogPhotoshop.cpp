#include "gui/presenters/DialogPhotoshop.h"

#include "engine/EngineServices.h"
#include "gui/shared/FrameBackend.h"
#include "indesign/CPhotoShop.h"

namespace gui {

namespace {

// Stops the settings' own worker when they let it go: its running thread
// keeps it alive otherwise.
struct OwnPhotoshop {
  std::shared_ptr<CPhotoShop> worker;
  ~OwnPhotoshop() { worker->stop(true); }
};

}  // namespace

std::shared_ptr<CPhotoShop> dialogPhotoshopWorker(FrameBackend& backend, const QString& programFolder,
                                                  const platform::IniProfile& profile, const QString& standin) {
  if (auto worker = backend.photoshopWorker()) return worker;
  PhotoshopEnvironment environment = photoshopEnvironmentFor(programFolder, profile, std::make_shared<EngineServices>());
  if (!standin.isEmpty()) environment.application.defaultProgram = standin;
  auto owner = std::make_shared<OwnPhotoshop>(OwnPhotoshop{std::make_shared<CPhotoShop>(std::move(environment))});
  return std::shared_ptr<CPhotoShop>(owner, owner->worker.get());
}

}  // namespace gui
