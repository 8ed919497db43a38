// The configuration check at the start of processing. Processing does not
// start while the check reports an error. In service mode nobody is there to
// mend the configuration at once, so the scheduler runs anyway and the gate
// runs the check again on each pass; the workers start only once it passes.
#pragma once

#include <functional>
#include <mutex>

class CErrorCheck;
class CPolling;

// Runs the whole check; true when it found no error (processing may start).
bool runConfigurationCheck(CErrorCheck& check, bool showDialog);

// Start (menu, auto-connect): the check, then the scheduler. False when the
// check found errors (nothing started) or the scheduler did not start.
bool startProcessingChecked(CPolling& polling, CErrorCheck& check, bool showDialog);

// The scheduler's SchedulerHooks::configurationReady in service mode.
class ConfigurationGate {
 public:
  explicit ConfigurationGate(CErrorCheck& check) : check_(check) {}

  // True once a check passed; until then every call checks again.
  bool ready();
  std::function<bool()> hook() { return [this] { return ready(); }; }

 private:
  CErrorCheck& check_;
  std::mutex mutex_;
  bool passed_ = false;
};
