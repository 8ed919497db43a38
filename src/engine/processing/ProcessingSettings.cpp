/*
 * Hands out 16-bit numbers from the installed source, or from a local counter while none is set.
 */
#include "engine/processing/ProcessingSettings.h"

#include <atomic>

namespace {

std::atomic<UniqueNumberSource> uniqueNumberSource{nullptr};
std::atomic<std::uint16_t> fallbackNumber{0};

}  // namespace

void setUniqueNumberSource(UniqueNumberSource source) { uniqueNumberSource = source; }

std::uint16_t nextUniqueNumber() {
  if (const UniqueNumberSource source = uniqueNumberSource.load()) return source();
  // Starts at 1; 65535 is followed by 0.
  return ++fallbackNumber;
}
