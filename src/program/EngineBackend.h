// The main window's FrameBackend over the program's engine. The engine is
// made by the loader (the composition root's load step), so the window asks
// for it through `engine` each time; until loading has finished (and after it
// failed) every request is answered with "nothing": the window's timers never
// reach a model the loader is still building.
#pragma once

#include "gui/shared/FrameBackend.h"

#include <atomic>
#include <functional>

class VandrelEngine;

namespace program {

class EngineBackend final : public gui::FrameBackend {
 public:
  EngineBackend(std::function<bool()> load, std::function<VandrelEngine*()> engine, int autostartMode);

  bool load() override;
  bool startProcessing() override;
  bool schedulerRunning() const override;
  void wakeScheduler() override;
  void requestStop() override;
  void completeStop() override;
  bool saveSettings() override;
  void saveSettingsUnderLock() override;
  std::function<bool()> prepareSave(bool underLock) override;
  void freeTransferWorkers() override;
  void checkConfiguration() override;
  std::shared_ptr<CErrorCheck> checkConfigurationForList(PathProbes probes = {}) override;
  bool recheckNode(FlowNode& node) override;
  void setIconCheck(std::function<bool(const FlowNode&)> iconMissing) override { iconMissing_ = std::move(iconMissing); }
  std::optional<gui::ProcessingCounts> counts() override;
  int connectionState() const override;
  bool guiLocked() const override;
  bool simpleMode() const override;
  std::optional<unsigned long> mirrorArchiveFileNumber() const override;
  void setMirrorArchiveFileNumber(unsigned long number) override;
  bool hasOldWaitFiles() override;
  void convertOldWaitFiles() override;
  int autostartMode() const override { return autostartMode_; }
  void endProcessing() override;

  // --- the monitor list and its row commands ---
  ActiveFiles* filesInWork() override;
  waitFilesType* waitingFiles() override;
  int deleteFilesInWork(const std::vector<FileId>& files) override;
  int deleteWaitingFiles(const std::vector<WaitFile*>& files) override;
  void failOrphanedWaitFiles() override;
  int activateFromWait(const std::vector<FileId>& files) override;
  std::vector<QStringList> logLines(int log) override;
  bool takeLogChanged(int log) override;
  void clearLog(int log) override;
  void clearFilesInWork() override;
  void clearWaitingFiles() override;
  int clearProgramLogsAndTemp() override;
  QString logPath(int log) override;
  std::size_t logCapacity() override;

  // The flow view and the trees.
  FlowModel* flowModel() override;
  RootSettings* rootSettings() override;
  SettingsFile* settingsFile() override;
  QString flowsFolder() override;
  QString supportInfo(const std::stop_token& stop) override;
  QString programFailFolder() override;
  QString userIconsFolder() override;
  QString projectsFile() override;
  void sendTestSms(const QStringList& recipients, const QString& text, const std::stop_token& cancel) override;
  int sendQueuedSms(const std::stop_token& cancel) override;
  std::shared_ptr<MailEnvironment> mailEnvironment() override;
  std::shared_ptr<AlertSoundPlayer> soundPlayer() override;
  std::shared_ptr<const PitstopResources> pitstopResources() override;
  std::shared_ptr<CPhotoShop> photoshopWorker() override;
  QuorvaneConnectReport connectQuorvane(const std::stop_token& cancel) override;
  void refreshQuorvaneEndpoint() override;
  void commitSettings() override;
  void applySettings() override;

 private:
  // The engine once load() has returned true; null before.
  VandrelEngine* loadedEngine() const;

  std::function<bool()> load_;
  std::function<VandrelEngine*()> engine_;
  int autostartMode_;
  std::function<bool(const FlowNode&)> iconMissing_;
  // Set by the loader thread after a successful load; it publishes the engine to the window's thread.
  std::atomic<bool> loaded_{false};
};

}  // namespace program
