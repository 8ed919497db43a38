// What the upload workers share: the settings they read, the service's FTP
// folder record, the wake events of the three upload kinds, the engine's run
// flags (the service-upload flag among them), and the operations of the files-in-work code that decide where a file
// goes after its upload (retry path, removal, finished log).
#pragma once

#include "app/SharedSnapshot.h"
#include "engine/upload/FtpCleanUp.h"
#include "engine/upload/FtpSession.h"
#include "engine/upload/ServerBusy.h"
#include "engine/upload/TransferJournal.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "model/flow/RunState.h"
#include "platform/Event.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ActionNodeBase;
class File;
class FolderNode;
class uploadProgress;

enum UploadKind : int {
  uploadToQuorvane = 0,   // the service's FTP server
  uploadToFtpFolder = 1,  // an FTP hot folder with server settings of its own
  uploadCopyToFolder = 2, // an FTP folder reached through its path: the copy engine
  uploadKindCount = 3,
};

// The steps after an upload that belong to the files-in-work code.
struct UploadOutcomes {
  // The file has left the system: off the list, temporary copy deleted when
  // it carries the abort mark, record deleted. The reference is cleared.
  std::function<void(File*& file)> removeActiveFile;
  // The failure way of a file (retry queue or fail folder).
  std::function<void(File& file)> switchToRetry;
  // The line of a finished action in finished.log.
  std::function<void(File& file, ActionNodeBase& action)> logFinishedFile;
  // A file goes on to its next action (state 0) and the action worker wakes.
  std::function<void(File& file)> advanceToNextAction;
};

// The settings of the upload workers, derived from one snapshot of the root
// settings; never changed once published.
struct UploadSettings {
  FtpRootSettings ftp;
  int uploadThreads = 2;  // workers per kind
  // The service's FTP server: a folder record holding the Options FTP
  // settings, made anew with every record.
  std::shared_ptr<FolderNode> serviceFolder;
  // Clean-up of ".VandrelBackup" on the server after a backup of a replaced file.
  CleanUpLimits backupCleanUp;
};

struct UploadEnvironment {
  // Swapped whole when the settings are applied; a worker takes it once per
  // file it picks and keeps that record to the upload's end.
  SharedSnapshot<UploadSettings> settings{std::make_shared<const UploadSettings>()};
  // Seconds since 1970 of the last clean-up of ".VandrelBackup" begun.
  std::atomic<qint64> backupCleanUpLastRun{0};
  // -noads: the copies of kind 2 get no hash attribute.
  bool noads = false;
  UploadOutcomes outcomes;
  // The engine's server-busy table (EngineServices::serverBusy), shared with
  // the download workers.
  std::shared_ptr<ServerBusyTable> serverBusy = std::make_shared<ServerBusyTable>();
  // Uploads begun, each until a day after it went through: a file sent
  // again after a hard kill finds its own whole or cut copy on the server
  // (EngineServices::uploadJournal; tests: their own, not on disk).
  std::shared_ptr<TransferJournal> uploadJournal = std::make_shared<TransferJournal>();
  // The files in work (the engine's: an alias of its services, which it
  // keeps alive; tests: their own).
  std::shared_ptr<ActiveFiles> activeFiles = std::make_shared<ActiveFiles>();
  // The engine's run flags (its model's); the workers run while processing
  // runs and keep the service-upload flag. Tests: their own.
  std::shared_ptr<RunState> runState = std::make_shared<RunState>();
  // Every upload worker, by thread number (filled once, before they start).
  std::vector<std::weak_ptr<uploadProgress>> workers;
  // The wake event of each upload kind: auto-reset, one signal wakes one
  // worker. The upload queues of the wake table set them.
  std::array<platform::Event, uploadKindCount> wakeEvents;
  // The wake table the upload queues' hooks go into (the engine's model's,
  // an alias of its services; tests: their own).
  std::shared_ptr<FileQueueWakes> fileQueueWakes = std::make_shared<FileQueueWakes>();
};
