// A descriptor in its wire form between the program and the Photoshop
// stand-in's process, as either side reads it from the other.
#include "FuzzSupport.h"

#include "standins/PhotoshopDescriptor.h"
#include "standins/StandinFaults.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QJsonDocument json = QJsonDocument::fromJson(fuzzsupport::bytes(data, size));
  try {
    const auto descriptor = platform::standin::ActionDescriptor::fromJson(json.object());
    // What was read writes back to a form that reads the same.
    const auto again = platform::standin::ActionDescriptor::fromJson(descriptor.toJson());
    if (again.toJson() != descriptor.toJson()) __builtin_trap();
  } catch (const platform::standin::AutomationError&) {
  }
  return 0;
}
