// The application object: owns the life of the process. InitInstance fixes
// the paths, opens the logs, takes the single-instance lock and decides the
// mode; run() serves until a stop request; ExitInstance undoes it in order.
// Subsystems that exist only later (loader, scheduler, settings save) plug in
// through the hooks.
#pragma once

#include "app/CommandLine.h"
#include "app/crash/CrashReport.h"
#include "app/ProgramPaths.h"
#include "platform/Autostart.h"
#include "platform/IniProfile.h"
#include "platform/SingleInstanceLock.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>
#include <memory>

class CrashRecovery;

class CVandrelApp {
 public:
  static constexpr const char* mutexName = "Global\\Vandrel_REZ_f5bd31e9-5683-40a0-beea-0d2163b76ec4";
  static constexpr int instanceAttempts = 15;
  static constexpr int instanceAttemptPauseMs = 500;

  struct Hooks {
    // Loads the configuration and the data files; false ends the program.
    std::function<bool()> loadConfiguration;
    std::function<void()> startProcessing;
    // Stops every worker in order, waiting for each within its time-out.
    std::function<void()> stopProcessing;
    std::function<void()> saveSettings;
    // Frees the model before the logs close.
    std::function<void()> freeModel;
    // Window mode: opens the main window and serves until it closes, in
    // place of the headless loop (none: a start without -service runs headless).
    std::function<int()> runWindow;
    // Window mode after a crash: runs the recovery in its dialog and gives
    // its answer; may clear `regstart` (none: the recovery runs unseen).
    std::function<bool(CrashRecovery& recovery, bool& regstart)> runCrashRecovery;
    // The zip and upload of a crash report (none: the dumps stay on disk).
    std::function<std::unique_ptr<CrashReportUploader>()> makeCrashReportUploader;
    // Traces the size of the records of the layers above (none: not traced).
    std::function<void()> traceRecordSizes;
  };

  // The application object: one per process, owned by main.
  CVandrelApp() = default;
  CVandrelApp(const CVandrelApp&) = delete;
  CVandrelApp& operator=(const CVandrelApp&) = delete;

  // Blocks SIGTERM, SIGINT and SIGHUP in the calling thread while it lives,
  // so that threads started meanwhile inherit the blocked mask (the xcb
  // platform plugin starts its event reader inside the QApplication
  // constructor, and a thread with them unblocked would die of them without
  // a save). The calling thread gets its mask back; InitInstance blocks them
  // for good before any worker starts.
  class StopSignalsBlocked {
   public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

   private:
    sigset_t previous_;
  };

  bool InitInstance(const QString& programFile, const QStringList& arguments);
  // Serves until SIGTERM, SIGINT or SIGHUP; returns the exit code.
  int run();
  int ExitInstance();
  // Exit code after InitInstance returned false: 1 when another instance
  // runs, 0 when the crash limit ended the start (a service manager must not
  // restart it and defeat the limit).
  int startFailureExitCode() const { return startFailureExitCode_; }

  Hooks& hooks() { return hooks_; }
  const CommandLineSwitches& switches() const { return switches_; }
  const ProgramPaths& paths() const { return paths_; }
  platform::IniProfile& profile() { return *profile_; }
  bool autoConnect() const { return autoConnect_; }
  platform::AutostartMode autostartMode() const { return autostartMode_; }
  const QString& imageMagickPath() const { return imageMagickPath_; }
  const QString& userName() const { return userName_; }
  const QString& computerName() const { return computerName_; }

  // The single-instance name for this start (program folder appended under -multivandrel).
  QString instanceMutexName() const;

 private:
  bool acquireInstanceLock();
  void findTools();

  Hooks hooks_;
  CommandLineSwitches switches_;
  ProgramPaths paths_;
  std::unique_ptr<platform::IniProfile> profile_;
  platform::SingleInstanceLock instanceLock_;
  platform::SingleInstanceLock machineWideLock_;
  bool started_ = false;
  int startFailureExitCode_ = 1;
  bool serviceMode_ = false;
  bool autoConnect_ = false;
  platform::AutostartMode autostartMode_ = platform::AutostartMode::none;
  QString ghostscriptPath_;
  QString imageMagickPath_;
  QString userName_;
  QString computerName_;
};
