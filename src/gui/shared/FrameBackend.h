// What the main window asks of the engine, in the window's words. The
// program's composition root hands the window one over the real engine
// (EngineBackend); the window holds no engine object of its own.
#pragma once

#include "engine/quorvane/QuorvaneConnectReport.h"
#include "model/files/FileStatus.h"
#include "model/flow/PathProbes.h"

#include <QStringList>

#include <vector>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

class ActiveFiles;
class AlertSoundPlayer;
class CErrorCheck;
class File;
class waitFilesType;
struct WaitFile;
class FlowModel;
class FlowNode;
class SettingsFile;
struct MailEnvironment;
class CPhotoShop;
struct PitstopResources;
struct RootSettings;

namespace gui {

struct ProcessingCounts {
  std::uint64_t active = 0;
  std::uint64_t waiting = 0;
  int secondsToNextPoll = -1;
};

class FrameBackend {
 public:
  virtual ~FrameBackend() = default;

  // On the loader thread: the settings, projects, files in work, logs and
  // lists into memory. False: the program ends without saving.
  virtual bool load() = 0;
  // The engine's part of GUIConnect: files check, configuration check, save,
  // scheduler start. False: processing stays off.
  virtual bool startProcessing() = 0;
  virtual bool schedulerRunning() const = 0;
  // A flow was started or stopped: the scheduler looks at once.
  virtual void wakeScheduler() {}
  // Asks every worker and the scheduler to stop; does not wait.
  virtual void requestStop() = 0;
  // Waits for what is left of the scheduler's stop time-out.
  virtual void completeStop() = 0;
  // The settings last committed and the data files; false when saving
  // failed. Any thread (the window's saves run on SettingsSaver's worker).
  virtual bool saveSettings() = 0;
  // Code 19: saved under the active-files lock. Any thread.
  virtual void saveSettingsUnderLock() = 0;
  // A save of the window in two halves. On the GUI thread: the window's
  // edits are committed and what only that thread may walk (the model, its
  // numbering) is taken. The job returned writes it, with the locks and the
  // disc, on any thread; `underLock`: code 19's save.
  virtual std::function<bool()> prepareSave(bool underLock) {
    commitSettings();
    return [this, underLock] {
      if (!underLock) return saveSettings();
      saveSettingsUnderLock();
      return true;
    };
  }
  virtual void freeTransferWorkers() = 0;
  // Code 6: the configuration check again.
  virtual void checkConfiguration() = 0;
  // The whole check for the error list, its messages kept; null before
  // loading. GUI thread, processing stopped. `probes` answer its
  // file-system questions (the window's are probed on a worker first).
  virtual std::shared_ptr<CErrorCheck> checkConfigurationForList(PathProbes /*probes*/ = {}) { return {}; }
  // The edited node's own check again; true when it reported an error.
  virtual bool recheckNode(FlowNode& /*node*/) { return false; }
  // The window's test whether a node's icon could not be read ("Could not
  // load icon %s"), for the checks above.
  virtual void setIconCheck(std::function<bool(const FlowNode&)> /*iconMissing*/) {}
  // Nothing when the lists are busy just now (never waits for their locks).
  virtual std::optional<ProcessingCounts> counts() = 0;
  // The Quorvane link's state image while processing runs (0 connected, 2 error).
  virtual int connectionState() const = 0;
  virtual bool guiLocked() const = 0;
  // The setting `simplemode` (the title says which mode).
  virtual bool simpleMode() const = 0;
  virtual std::optional<unsigned long> mirrorArchiveFileNumber() const = 0;
  virtual void setMirrorArchiveFileNumber(unsigned long number) = 0;
  // Files in work that wait for a status code in the format of earlier
  // versions, and their conversion into waiting-file entries.
  virtual bool hasOldWaitFiles() = 0;
  virtual void convertOldWaitFiles() = 0;
  // The program ends: no worker runs any more, so the next save is the closing one.
  virtual void endProcessing() = 0;
  // Autostart setting written on exit (0 none).
  virtual int autostartMode() const = 0;

  // --- the monitor list and its row commands ---
  // The files in work: walked only under their lock, and only to collect
  // what they published (the window reads no field of a file). Null before loading.
  virtual ActiveFiles* filesInWork() = 0;
  // The files waiting for a status code (their list has its own lock). Null before loading.
  virtual waitFilesType* waitingFiles() = 0;
  // Each file of these ids still in work loses its temporary copy and
  // leaves the system (its row goes with it). The number deleted.
  virtual int deleteFilesInWork(const std::vector<FileId>& files) = 0;
  // Each entry still listed loses its temporary file and leaves the wait list.
  virtual int deleteWaitingFiles(const std::vector<WaitFile*>& files) = 0;
  // An element of the flows was removed: each waiting file whose folder,
  // template or last waiting action went with it goes back into work with
  // its reason, so it ends in the fail folder (nothing else would release it).
  virtual void failOrphanedWaitFiles() {}
  // Each file still in work and waiting (state 7) becomes ready to process.
  virtual int activateFromWait(const std::vector<FileId>& files) = 0;
  // The lines of the finished (0) or failed (1) log, oldest first, each as its fields.
  virtual std::vector<QStringList> logLines(int log) = 0;
  // True once after lines of that log changed.
  virtual bool takeLogChanged(int log) = 0;
  // Clear: the log's file and lines; every file in work with its temporary
  // copy; every waiting file with its temporary file.
  virtual void clearLog(int log) = 0;
  virtual void clearFilesInWork() = 0;
  virtual void clearWaitingFiles() = 0;
  // Clear all: xml.log and publishkorvenda.log of the program folder go, and
  // every file and sub folder of its TEMP folder (links are removed, never
  // followed). Nothing while processing runs. The number of entries that
  // could not be removed.
  virtual int clearProgramLogsAndTemp() = 0;
  // The log's file, and how many lines a log view (and a search) holds.
  virtual QString logPath(int log) = 0;
  virtual std::size_t logCapacity() = 0;

  // --- the flow view and the trees (GUI thread, processing stopped for edits) ---
  // The loaded flow model and its program-wide settings; null before loading.
  virtual FlowModel* flowModel() { return nullptr; }
  // The root settings are the window's draft: the GUI thread edits it, and
  // nothing reaches the engine or the file before commitSettings.
  virtual RootSettings* rootSettings() { return nullptr; }
  // The settings file (flow export and import); null before loading.
  virtual SettingsFile* settingsFile() { return nullptr; }
  // The program's "Flows" folder, where flow files are kept.
  virtual QString flowsFolder() { return {}; }
  // The Support Info text with the components' versions (on a worker of the
  // window: `stop` ends the programs asked).
  virtual QString supportInfo(const std::stop_token& /*stop*/) { return {}; }
  // The fail folder the program itself gives new templates (its work
  // folder's "FAIL/"): the program makes it when it gives it.
  virtual QString programFailFolder() { return {}; }
  // The program's icon collection ("usericons/").
  virtual QString userIconsFolder() { return {}; }
  // Projects.XML of the program folder (the internal XSL style sheets).
  virtual QString projectsFile() { return {}; }
  // --- the Options sheet and the Install dialog (GUI thread, processing stopped) ---
  // CONNECT with the account the Quorvane client follows (after
  // refreshQuorvaneEndpoint); on a wait window's worker: `cancel` aborts it.
  virtual QuorvaneConnectReport connectQuorvane(const std::stop_token& /*cancel*/) { return {}; }
  // The Quorvane client follows the account, proxy and time-outs now in the settings.
  virtual void refreshQuorvaneEndpoint() {}
  // The window's edits of the root settings (its draft, rootSettings) are
  // published whole: the engine and the save read only what was committed.
  virtual void commitSettings() {}
  // The edits are committed and the running engine takes them.
  virtual void applySettings() {}
  // Sends one SMS with `text` to each recipient now, through the SMS gateway
  // of the Quorvane account (on a wait window's worker: `cancel` aborts the
  // send); throws a CWException when it fails.
  virtual void sendTestSms(const QStringList& /*recipients*/, const QString& /*text*/,
                           const std::stop_token& /*cancel*/) {}
  // Sends the SMS queued so far now (the alert page's SMS Test, on a wait
  // window's worker: `cancel` aborts the send); the number sent; throws a
  // CWException when sending fails.
  virtual int sendQueuedSms(const std::stop_token& /*cancel*/) { return 0; }
  // What the mail workers share (the folder's Fetch Mail page and the
  // action's test mail); null before loading.
  virtual std::shared_ptr<MailEnvironment> mailEnvironment() { return {}; }
  // The desktop's audio output for sound alerts; null: none.
  virtual std::shared_ptr<AlertSoundPlayer> soundPlayer() { return {}; }
  // The profiles and Action Lists of the PitStop installation; null: none.
  virtual std::shared_ptr<const PitstopResources> pitstopResources() { return {}; }
  // The engine's Photoshop worker (the Photoshop settings start it); null: none.
  virtual std::shared_ptr<CPhotoShop> photoshopWorker() { return {}; }
};

}  // namespace gui
