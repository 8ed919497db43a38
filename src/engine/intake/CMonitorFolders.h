// The folder monitor: scans every local hot folder of a running flow every
// `remotePollInterval` ms and hands complete files to intake. Change notices
// (inotify) and FolderNode::pollNow wake it for a scan at once; the periodic
// full scan stays, since notices are only hints.
//
// Files of folders that extract fonts join the files in work on the
// folder's font lane (FontExtractionLanes), so that one slow PDF does not
// hold up the other folders; the lanes are idle whenever the monitor ends or
// pauses.
//
// Registered in the scheduler's monitor-folders slot; one instance.
#pragma once

#include "engine/CVandrelThread.h"
#include "engine/intake/FontExtractionLanes.h"

#include <atomic>
#include <functional>
#include <vector>

class FlowModel;
class FolderNode;
struct EngineServices;
class WorkerRegistry;

namespace intake {
struct IntakeServices;
}

class CMonitorFolders : public CVandrelThread {
 public:
  using FolderSource = std::function<std::vector<FolderNode*>()>;

  // Files found go into `intake`'s temporary folder; the scans run while
  // `runState` (the engine's) says processing runs.
  CMonitorFolders(std::shared_ptr<intake::IntakeServices> intake, std::shared_ptr<const RunState> runState);
  ~CMonitorFolders() override;

  // The local hot folders that have templates (or mirror) and whose flow runs, in list order.
  static std::vector<FolderNode*> localFolders(FlowModel& model);
  // Creates the worker for the local folders of the model of `services`
  // (with the services' intake)
  // (kept alive by the worker) and puts it into the registry's
  // monitor-folders slot.
  static std::shared_ptr<CMonitorFolders> registerIn(WorkerRegistry& registry, std::shared_ptr<EngineServices> services);

  // Replaces the folder list (none until set).
  void setFolderSource(FolderSource source);
  // Completed scan rounds since the start of the process.
  std::uint64_t rounds() const { return rounds_.load(); }

  std::atomic<std::uint32_t> remotePollInterval{10'000};  // setting "remotepollinterval"
  std::atomic<std::uint32_t> discAccessTime{150};         // setting "discaccesstime"
  std::atomic<bool> folderLogging{false};                 // -folderlogging

  // A configuration is applied while the monitor pauses: the lanes' jobs,
  // which work on the folders, are done first.
  void suspend() override;

 protected:
  void go() override;

 private:
  const std::shared_ptr<intake::IntakeServices> intake_;
  const std::shared_ptr<const RunState> runState_;
  FolderSource folderSource_;
  std::atomic<std::uint64_t> rounds_{0};
  intake::FontExtractionLanes fontLanes_;
};
