// A Distiller job-options file mapped onto Ghostscript's settings.
#include "FuzzSupport.h"

#include "standins/JobOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::standin::jobOptionsToGhostscript(fuzzsupport::bytes(data, size));
  return 0;
}
