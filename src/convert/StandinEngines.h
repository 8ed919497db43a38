// Plugs the stand-ins of outside components into the conversion worker's
// engine slots (ConvertEngines.h): the ImageCompare component so far.
#pragma once

#include "convert/ConvertEngines.h"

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

void plugInStandins(ConvertEngines& engines);
