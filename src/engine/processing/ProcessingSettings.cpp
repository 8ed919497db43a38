#include "engine/processing/ProcessingSettings.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex& settingsMutex() {
  static std::mutex mutex;
  return mutex;
}

ProcessingSettings& current() {
  static ProcessingSettings settings;
  return settings;
}

std::atomic<UniqueNumberSource> uniqueNumberSource{nullptr};
std::atomic<std::uint16_t> fallbackNumber{0};

}  // namespace

ProcessingSettings processingSettings() {
  std::lock_guard guard(settingsMutex());
  return current();
}

void setProcessingSettings(const ProcessingSettings& settings) {
  std::lock_guard guard(settingsMutex());
  current() = settings;
}

void setUniqueNumberSource(UniqueNumberSource source) { uniqueNumberSource = source; }

std::uint16_t nextUniqueNumber() {
  if (const UniqueNumberSource source = uniqueNumberSource.load()) return source();
  return ++fallbackNumber;
}
