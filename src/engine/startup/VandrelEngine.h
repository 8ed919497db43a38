// The program's engine as one object: it loads the persistent state at
// start-up (settings, projects, files in work, logs, lists), assembles the
// scheduler with every worker and the Quorvane client, starts and stops
// processing, and saves everything at the end and periodically.
//
// Start-up and shut-down call it from one thread (the main or service
// thread); the workers it starts run on their own.
#pragma once

#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "engine/FolderAlertSender.h"
#include "engine/processing/ProcessingSetup.h"
#include "engine/quorvane/QuorvaneConnectReport.h"
#include "model/flow/PathProbes.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class CErrorCheck;
class CMonitorFolders;
struct EngineServices;
class CPolling;
class ConfigurationGate;
class FlowNode;
class FolderNode;
class QuorvaneClient;
class SocketLink;
struct RootSettings;
struct DownloadEnvironment;
struct DownloadSettings;
struct UploadEnvironment;
struct UploadSettings;

namespace platform {
class IniProfile;
}

struct EngineIdentity {
  QString buildText;
  QString computerName;
  QString userName;
};

class VandrelEngine {
 public:
  VandrelEngine(ProgramPaths paths, CommandLineSwitches switches, platform::IniProfile& profile,
                EngineIdentity identity);
  ~VandrelEngine();
  VandrelEngine(const VandrelEngine&) = delete;
  VandrelEngine& operator=(const VandrelEngine&) = delete;

  // How the socket link's screenshot request captures the main window into a
  // JPEG (false: no window); set before load.
  void setScreenshotCapture(std::function<bool(const QString& jpegPath)> capture) {
    captureScreenshot_ = std::move(capture);
  }
  // The desktop program's audio output for sound alerts; set before load
  // (none: a service, which does not play them).
  void setSoundPlayer(std::shared_ptr<AlertSoundPlayer> player) { soundPlayer_ = std::move(player); }
  std::shared_ptr<AlertSoundPlayer> soundPlayer() const { return soundPlayer_; }
  // Loads everything; false when the program must end without saving.
  bool load();
  // Checks the files in work and starts the scheduler with its workers.
  bool startProcessing();
  // Stops the scheduler and every worker, each within its time-out.
  void stopProcessing();
  // The window's stop, in two halves: every worker and the scheduler are
  // asked to stop at once; finishStop (after the scheduler said it ended, or
  // at its time-out) waits for what is left of the time-out.
  void requestStop();
  void finishStop();
  // The configuration is checked again before workers next start.
  void recheckConfiguration();
  // A check for the window's error list (ConfigurationGate::checkForList);
  // null before loading.
  // `iconMissing`: the window's test whether a node's icon could not be read;
  // `probes`: the answers to the check's file-system questions.
  std::unique_ptr<CErrorCheck> checkConfigurationForList(const std::function<bool(const FlowNode&)>& iconMissing = {},
                                                         PathProbes probes = {}) const;
  // One edited node checked again (ConfigurationGate::recheckNode).
  bool recheckNode(FlowNode& node, const std::function<bool(const FlowNode&)>& iconMissing = {}) const;
  // The Support Info text (with the components' versions when asked; `stop`
  // ends the asking).
  QString supportInfo(bool withVersions, const std::stop_token& stop = {}) const;
  // Saves the settings and the data files.
  void save();
  // The Quorvane client takes the account, host, proxy and time-outs now in
  // the settings (a client is made when there was none and a host is set).
  void refreshQuorvaneEndpoint();
  void refreshQuorvaneEndpoint(const RootSettings& settings);
  // CONNECT with the account the client follows (refreshQuorvaneEndpoint,
  // on the window's thread, went first); runs on a wait window's worker:
  // `cancel` aborts it. Not authenticated, without a message, when there is
  // no client.
  QuorvaneConnectReport connectQuorvane(const std::stop_token& cancel);
  // The settings last committed (SettingsFile::commitSettings) reach the
  // running engine: one snapshot is taken and every part derives its own
  // record from it, the values that may change while the program runs (see
  // applyRunningEngineSettings; the temporary folder and the log size stay
  // until the next start). Each record is swapped whole and a worker takes
  // one per job, so applying is safe while files are processed.
  void applySettings();
  // A worker of a higher layer that keeps settings of its own takes them
  // from the snapshot of every applySettings.
  void addSettingsFollower(std::function<void(const RootSettings&)> follower) {
    settingsFollowers_.push_back(std::move(follower));
  }
  // The records the transfer workers take their next job's settings from
  // (null before loading).
  std::shared_ptr<const UploadSettings> uploadSettings() const;
  std::shared_ptr<const DownloadSettings> downloadSettings() const;
  // Empties the files in work and the flow model before the logs close.
  void freeModel();

  CPolling* scheduler() const { return polling_.get(); }
  const ProgramPaths& paths() const { return paths_; }
  const CommandLineSwitches& switches() const { return switches_; }
  platform::IniProfile& profile() const { return profile_; }
  EngineServices& services() const { return *services_; }
  // For workers of higher layers that keep the services as the engine's own do.
  std::shared_ptr<EngineServices> sharedServices() const { return services_; }
  QuorvaneClient* quorvane() const { return quorvane_.get(); }
  // The configuration check found an action the InDesign worker serves
  // (the scheduler starts that worker only then).
  bool inDesignNeeded() const;
  SocketLink* socketLink() const { return socketLink_.get(); }
  // The alert mails the folder alerts queue for the send-mail worker.
  std::shared_ptr<QueuedAlertMails> alertMails() const { return alertMails_; }

 private:
  void installSettingsHooks();
  bool loadSettings();
  void loadFilesInWork();
  void loadLogsAndLists();
  void recoverJournaledFiles();
  // Finishes the multi-file deliveries a kill cut (model/files/OutputJournal.h).
  void finishOutputJobs();
  void createScheduler();
  // Whether a new client introduces the installation with CONNECT itself.
  enum class Introduction { connect, byCaller };
  void createQuorvaneClient(Introduction introduction);
  void createSocketLink(SchedulerHooks& hooks);
  // The process watchdog and the dialog monitor on the scheduler's passes.
  void addWatchHooks(SchedulerHooks& hooks);

  ProgramPaths paths_;
  CommandLineSwitches switches_;
  platform::IniProfile& profile_;
  EngineIdentity identity_;
  bool projectsPresent_ = false;
  QString projectsDigest_;  // of Projects.XML as read at start-up

  // What the engine's parts share; workers keep references of their own.
  std::shared_ptr<EngineServices> services_;
  // Outlives the scheduler, whose passes start it.
  std::unique_ptr<SocketLink> socketLink_;
  std::shared_ptr<CPolling> polling_;
  ProcessingWorkers processing_;
  std::shared_ptr<CMonitorFolders> monitorFolders_;
  std::unique_ptr<ConfigurationGate> configurationGate_;
  // Shared with the send-mail worker, which may outlive the engine.
  std::shared_ptr<QueuedAlertMails> alertMails_ = std::make_shared<QueuedAlertMails>();
  std::shared_ptr<FolderAlertSender> alerts_;
  std::shared_ptr<UploadEnvironment> uploadEnvironment_;
  std::shared_ptr<DownloadEnvironment> downloadEnvironment_;
  // Set by the stop at the end of the program; a save on another thread reads it.
  std::atomic<bool> closing_{false};
  // The current temporary folder a `DRIVE` element named (empty: a new one).
  std::optional<QString> driveTempFolder_;
  std::shared_ptr<QuorvaneClient> quorvane_;
  std::function<bool(const QString&)> captureScreenshot_;
  std::vector<std::function<void(const RootSettings&)>> settingsFollowers_;
  std::shared_ptr<AlertSoundPlayer> soundPlayer_;
};
