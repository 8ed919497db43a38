// Plugs the stand-ins of outside components into the conversion worker's
// engine slots (ConvertEngines.h): the ImageCompare component, Distiller
// (with its job-options list, built here once per program run) and Acrobat's
// application and view document for the save-as type.
#pragma once

#include "convert/ConvertEngines.h"

#include <memory>

namespace platform {
class IniProfile;
}
namespace platform::standin {
class ImageCompare;
}

// The ImageCompare component held in its slot.
class ImageCompareEngine : public ConvertEngine {
 public:
  explicit ImageCompareEngine(std::unique_ptr<platform::standin::ImageCompare> component);
  ~ImageCompareEngine() override;
  platform::standin::ImageCompare& component() { return *component_; }

 private:
  std::unique_ptr<platform::standin::ImageCompare> component_;
};

// `registry`: registry.ini (null: no registry, so no Distiller profiles and
// no Acrobat settings).
void plugInStandins(ConvertEngines& engines, std::shared_ptr<platform::IniProfile> registry);
