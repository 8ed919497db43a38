// What the download workers share: the FTP settings of the transfer workers
// (the downloads use the receive time-out and `ftprollback`), the poll
// interval, the grouping rule and the folders to serve.
#pragma once

#include "app/SharedSnapshot.h"

#include "engine/intake/IntakeServices.h"
#include "engine/upload/FtpSession.h"
#include "engine/upload/ServerBusy.h"
#include "engine/upload/TransferJournal.h"
#include "model/flow/RunState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FolderNode;

// The settings of the download workers, derived from one snapshot of the
// root settings; never changed once published.
struct DownloadSettings {
  FtpRootSettings ftp;
  // Setting "remotepollinterval": ms between two passes of a group.
  std::uint32_t remotePollInterval = 10'000;
  // Setting "downloadthreadsperserver": 1 puts the folders of one server
  // into one group, anything else gives every folder its own.
  unsigned downloadThreadsPerServer = 1;
  std::uint32_t discAccessTime = 150;  // setting "discaccesstime" (network folders)
};

struct DownloadEnvironment {
  // Swapped whole when the settings are applied; a worker takes it once per
  // pass and once per file and keeps that record to the job's end.
  SharedSnapshot<DownloadSettings> settings{std::make_shared<const DownloadSettings>()};
  bool folderLogging = false;  // -folderlogging
  // The engine's server-busy table (EngineServices::serverBusy), shared with
  // the upload workers.
  std::shared_ptr<ServerBusyTable> serverBusy = std::make_shared<ServerBusyTable>();
  // The engine's temporary folder and intake journal (EngineServices::intake).
  std::shared_ptr<intake::IntakeServices> intake = std::make_shared<intake::IntakeServices>();
  // Downloads under way with their partial files, so that a start after a
  // hard kill resumes them (EngineServices::downloadJournal; tests: their own).
  std::shared_ptr<TransferJournal> downloadJournal = std::make_shared<TransferJournal>();
  // The engine's run flags (its model's): the workers run while processing
  // runs. Tests: their own.
  std::shared_ptr<RunState> runState = std::make_shared<RunState>();
  // The hot folders to look at (the engine's: every folder of its model); unset: none.
  std::function<std::vector<FolderNode*>()> folders;
};
