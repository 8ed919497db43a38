#include "convert/StandinEngines.h"

#include "platform/standin/ImageCompare.h"

ImageCompareEngine::ImageCompareEngine(std::unique_ptr<platform::standin::ImageCompare> component)
    : component_(std::move(component)) {}

ImageCompareEngine::~ImageCompareEngine() = default;

void plugInStandins(ConvertEngines& engines) {
  engines.setFactory(EngineSlot::imageCompare, []() -> std::unique_ptr<ConvertEngine> {
    auto component = platform::standin::ImageCompare::create();
    if (!component) return nullptr;
    return std::make_unique<ImageCompareEngine>(std::move(component));
  });
}
