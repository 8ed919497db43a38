// The Photoshop stand-in's actions file, as the application reads it at start.
#include "FuzzSupport.h"

#include "standins/PhotoshopActions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto set = platform::standin::PhotoshopActionSet::parse(fuzzsupport::bytes(data, size));
  // Every kept action can be found by its name.
  for (const auto& action : set.actions) {
    if (set.find(action.name) == nullptr) __builtin_trap();
  }
  return 0;
}
