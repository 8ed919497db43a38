// The configuration check at the start of processing. No worker starts
// while the check reports an error: the scheduler runs with a
// ConfigurationGate as its SchedulerHooks::configurationReady, and each pass
// runs the check again until it passes, so a mended configuration (a created
// folder, a configuration from Quorvane) starts without a restart.
#pragma once

#include "engine/MailFetchList.h"
#include "model/flow/CErrorCheck.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class FlowModel;
class FlowNode;
struct RootSettings;

namespace intake {
struct IntakeServices;
}

// The check's settings from the root settings, the temporary folder of
// intake and the -superdebug switch.
CheckSettings checkSettingsFrom(const RootSettings& root, bool superdebug,
                                std::shared_ptr<intake::IntakeServices> intake);

// The hooks of the program's check: a folder with Fetch Mail settings gets
// its mail-fetch worker in `workers` (mailFetchList::createThread).
CErrorCheck::Hooks defaultCheckHooks(mailFetchList& workers);

class ConfigurationGate {
 public:
  using IconMissing = std::function<bool(const FlowNode&)>;
  // `settings` is asked on every check, so mended settings count at once.
  ConfigurationGate(FlowModel& model, std::function<CheckSettings()> settings, CErrorCheck::Hooks hooks);

  // True once a check passed; until then every call checks again. The
  // messages, and that processing is held, go to the user log (and to a
  // watched standard error) when they differ from the last failed check's,
  // so a configuration that stays broken does not fill the log; the pass
  // after a failed check says that processing resumes.
  bool ready();
  // Check again from the next call (processing stopped, settings reloaded).
  void reset();
  // For SchedulerHooks::configurationReady; the gate must outlive the scheduler.
  std::function<bool()> hook() { return [this] { return ready(); }; }
  // The lines of the last failed check (empty once a check passed).
  QStringList lastMessages() const;
  // The last passed check found an action of the InDesign worker.
  bool inDesignNeeded() const;
  // The window's own check (menu, start, the error list's Check Again): the
  // gate's settings and hooks, its messages kept for the error list, none
  // written to the user log. The gate itself is not opened or closed.
  // `iconMissing` is the window's: whether a node's icon could not be read;
  // `probes` answer the check's file-system questions (PathProbes).
  std::unique_ptr<CErrorCheck> checkForList(const IconMissing& iconMissing = {}, PathProbes probes = {}) const;
  // The window's check of one edited node (CErrorCheck::recheckNode) with
  // the gate's settings and hooks; true when it reported an error.
  bool recheckNode(FlowNode& node, const IconMissing& iconMissing = {}) const;

 private:
  FlowModel& model_;
  const std::function<CheckSettings()> settings_;
  const CErrorCheck::Hooks hooks_;
  mutable std::mutex mutex_;
  bool passed_ = false;
  bool held_ = false;  // the last check failed: a pass says that processing resumes
  bool inDesignNeeded_ = false;
  QStringList lastMessages_;
};
