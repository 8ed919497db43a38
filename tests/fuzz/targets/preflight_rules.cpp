// A PDF profile or Action List of the preflight stand-in, as its rule parser reads it.
#include "FuzzSupport.h"

#include "standins/PreflightRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QString error;
  if (auto rules = platform::standin::parsePreflightRules(fuzzsupport::bytes(data, size), &error)) {
    // Merging a file's rules with themselves must hold as well.
    platform::standin::PreflightRules twice = *rules;
    twice.merge(*rules);
  }
  return 0;
}
