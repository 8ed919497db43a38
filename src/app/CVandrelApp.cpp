/*
 * Starts, runs and ends the program. InitInstance sets up signals, logs, paths and settings, takes
 * the instance lock and, after a crash, runs the recovery; run() then hands over to the window or
 * waits headless for a stop signal, and ExitInstance cleans up. started_ links the steps: it is
 * set once the lock is held and taken back when recovery ends the program, so ExitInstance does
 * its work only after a completed start. Window, configuration and processing are reached through
 * hooks_, and a hook that is not set is passed over.
 */
#include "app/CVandrelApp.h"

#include "app/crash/CrashHistory.h"
#include "app/crash/CrashRecovery.h"
#include "app/Logs.h"
#include "app/StartMessage.h"
#include "app/crash/MiniDumper.h"
#include "app/MessageBox.h"
#include "app/Version.h"
#include "platform/Console.h"
#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <thread>

#include <pwd.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

namespace {

// The stop signals are taken by run() through sigwaitinfo; every thread
// created afterwards inherits the blocked mask, so no worker is interrupted.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

QString currentUserName() {
  // The effective user id names the account whose rights the process has; the USER variable serves
  // only when that account has no entry.
  if (const passwd* pw = getpwuid(geteuid())) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

QString hostName() {
  char name[256] = {};
  // One byte less than the zeroed buffer is offered, so the text stays terminated even when a long
  // name is cut.
  gethostname(name, sizeof name - 1);
  return QString::fromLocal8Bit(name);
}

}  // namespace

QString CVandrelApp::instanceMutexName() const {
  QString name = QString::fromLatin1(mutexName);
  // The folder becomes part of the name, so instances in different folders use different names:
  // /opt/a adds _opt_a. The replacement works on a copy because replace() changes the string it is
  // called on.
  if (switches_.multivandrel) name += QString(paths_.programFolder).replace(QLatin1Char('/'), QLatin1Char('_'));
  return name;
}

// Keeps the caller's former mask for the destructor. Threads created while this object lives
// inherit the block.
CVandrelApp::StopSignalsBlocked::StopSignalsBlocked() {
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &previous_);
}

// Puts back the whole saved mask instead of unblocking the three signals, so one that was blocked
// before stays blocked. The mask belongs to a thread, so this must run on the thread that made the
// object.
CVandrelApp::StopSignalsBlocked::~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

bool CVandrelApp::InitInstance(const QString& programFile, const QStringList& arguments) {
  const sigset_t signals = stopSignals();
  // Has to come before any worker is created, because a thread inherits its creator's mask. This
  // block is not undone here, since run() needs the signals blocked to take them with sigwaitinfo.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Logs& logs = Logs::instance();
  logs.setTraceOn(true);
  switches_ = CommandLineSwitches::parse(arguments);
  paths_ = ProgramPaths::forFolder(platform::programFolder(), programFile);
  // From here on relative paths resolve against the program folder.
  QDir::setCurrent(paths_.programFolder);
  logs.setSlowLogging(switches_.slowlogging);
  logs.setFolder(paths_.programFolder);
  logs.open();
  profile_ = std::make_unique<platform::IniProfile>(paths_.profile);
  MiniDumper::configure({paths_.programFolder, programFile, switches_.restartArguments(false),
                         switches_.restartArguments(true), QString::fromLatin1(vandrelBuildString)});
  MiniDumper::applyCrashNote(paths_.programFolder, *profile_);
  // Lets MiniDumper give up both locks, for which a successor would otherwise wait in
  // acquireInstanceLock. The hook captures this, so the object must outlive its use.
  MiniDumper::setReleaseStartLockHook([this] {
    instanceLock_.release();
    machineWideLock_.release();
  });

  userName_ = currentUserName();
  computerName_ = hostName();
  debugLog("username %s on computer %s", userName_, computerName_);
  if (switches_.superdebug) {
    // Developer mode only for the accounts listed in the profile.
    const QStringList developers =
        profile_->getString(QStringLiteral("Settings"), QStringLiteral("developers")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The match is exact, blanks included: the list "a, b" holds "a" and " b", so user b is not
    // found. An empty list turns the mode off for everyone.
    if (!developers.contains(userName_)) {
      switches_.superdebug = false;
      debugLog("superdebug disabled");
    }
  }

  paths_.createFolders();
  if (platform::stderrIsWatched()) {
    platform::writeStderrLine(QStringLiteral("vandrel: program folder %1 (settings Vandrel.XML, logs Vandrel.log and "
                                             "debugLog.txt)")
                                  .arg(paths_.programFolder));
  }
  debugLog("Vandrel STARTING====== BUILD %s Command line : %s", vandrelBuildString, switches_.commandLine);
  autostartMode_ = static_cast<platform::AutostartMode>(
      profile_->getInt(QStringLiteral("Autostart"), QStringLiteral("value"), 0));
  debugLog("CVandrelApp::InitInstance Autostart %i", static_cast<int>(autostartMode_));
  if (hooks_.traceRecordSizes) hooks_.traceRecordSizes();
  utsname system{};
  if (uname(&system) == 0) debugLog("Platforminfo :  %s %s (%s)", system.sysname, system.release, system.version);
  if (switches_.testgui) MBOX("-testgui");

  if (switches_.service) {
    serviceMode_ = true;
    autoConnect_ = true;
  } else if (autostartMode_ == platform::AutostartMode::service) {
    // Only a notice; the start goes on without service mode.
    MBOX("Vandrel is NOT running as Service. Please close Vandrel and start Vandrel from Service Manager if Vandrel "
         "should run as a Service");
  }

  // A restart after a crash pauses before it asks for the lock, which the ending instance may
  // still hold.
  if (switches_.crash) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (!acquireInstanceLock()) return false;
  started_ = true;

  if (switches_.crash) {
    debugLog("starting Vandrel after crash");
    autoConnect_ = true;
    std::unique_ptr<CrashReportUploader> uploader;
    if (hooks_.makeCrashReportUploader) uploader = hooks_.makeCrashReportUploader();
    // CrashRecovery is given the dereferenced uploader, so there must be one even when the hook is
    // unset or returns null.
    if (!uploader) uploader = std::make_unique<UnavailableCrashReportUploader>();
    CrashRecovery recovery(paths_.programFolder, *profile_, *uploader, DumpServerSettings::fromSettings(platform::joinPath(paths_.programFolder, QStringLiteral("Vandrel.XML")), *profile_),
                           [](const QString& line) { debugLog("Crash recovery : %s", line); });
    // False: the crash limit was reached and the program ends.
    const bool shown = !serviceMode_ && hooks_.runWindow && hooks_.runCrashRecovery;
    // The hook's variant needs both window hooks and no service mode; in the other cases
    // recovery.run() does the work directly.
    if (!(shown ? hooks_.runCrashRecovery(recovery, switches_.regstart) : recovery.run())) {
      // Ends as "not started", so the crash counter keeps its count.
      instanceLock_.release();
      machineWideLock_.release();
      started_ = false;
      startFailureExitCode_ = 0;
      return false;
    }
  }

  findTools();
  // Service mode or a crash restart may have set this already; the switch can only add to it.
  autoConnect_ = autoConnect_ || switches_.regstart;
  // Without a main window a start without -service runs headless too.
  if (!serviceMode_ && !hooks_.runWindow) {
    debugLog("no main window available, running headless");
    autoConnect_ = true;
  }
  debugLog("InitInstace finished");
  return true;
}

// Tries up to instanceAttempts times and pauses after each refusal, the last one included. Under
// -multivandrel an attempt counts only when both locks are held.
bool CVandrelApp::acquireInstanceLock() {
  const QString name = instanceMutexName();
  for (int attempt = 0; attempt < instanceAttempts; ++attempt) {
    // Under -multivandrel the plain name is held too, shared, so that a plain
    // start in this program folder waits while -multivandrel instances run in
    // it, and none starts beside a plain one.
    const bool acquired =
        instanceLock_.tryAcquire(paths_.programFolder, name) &&
        (!switches_.multivandrel || machineWideLock_.tryAcquire(paths_.programFolder, QString::fromLatin1(mutexName),
                                                                platform::SingleInstanceLock::Mode::shared));
    if (acquired) {
      debugLog("==Vandrel starting, no other instance running, count %lu", static_cast<unsigned long>(attempt));
      return true;
    }
    // Half the attempts left, in whole numbers: 9 left are shown as 4 seconds.
    debugLog("Other Vandrel instance still running, waiting %i seconds", (instanceAttempts - attempt) / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(instanceAttemptPauseMs));
  }
  // Under -multivandrel this lock may have been won while the shared one was refused, so it must
  // be given back.
  instanceLock_.release();
  debugLog("==Vandrel Stopping - the application is allready running");
  if (!serviceMode_) MBOX("An instance of Vandrel is allready running");
  startMessage(StartMessageEcho::whenWatched, "An instance of Vandrel is allready running (program folder %s)",
               paths_.programFolder);
  return false;
}

// Searches the PATH for both tools. A missing tool does not stop the start; its path stays empty.
void CVandrelApp::findTools() {
  ghostscriptPath_ = QStandardPaths::findExecutable(QStringLiteral("gs"));
  if (ghostscriptPath_.isEmpty()) {
    debugLog("gs not found");
  } else {
    debugLog("gs exe : %s", ghostscriptPath_);
  }
  imageMagickPath_ = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (imageMagickPath_.isEmpty()) {
    debugLog("imagemagick: %s not found", QStringLiteral("convert"));
  } else {
    debugLog("imagemagick: %s found", imageMagickPath_);
  }
}

int CVandrelApp::run() {
  if (!serviceMode_ && hooks_.runWindow) return hooks_.runWindow();
  if (serviceMode_) debugLog("starting Vandrel as service");
  if (hooks_.loadConfiguration && !hooks_.loadConfiguration()) {
    // Leaves before saveSettings, so a configuration that failed to load is not written back.
    debugLog("exiting without saving");
    return 1;
  }
  if (autoConnect_ && hooks_.startProcessing) hooks_.startProcessing();
  const sigset_t signals = stopSignals();
  // sigwaitinfo gives -1 on an error, for example when another signal's handler interrupts it, so
  // it is asked again until a signal number arrives. A stop signal sent during the start is not
  // lost: it stays pending while blocked and is taken here at once.
  int signal = -1;
  while (signal <= 0) signal = sigwaitinfo(&signals, nullptr);
  debugLog("servicehandle %lu", static_cast<unsigned long>(signal));
  debugLog("servicehandle stop");
  // Processing stops before the settings are saved, so the save sees the state after the stop.
  if (hooks_.stopProcessing) hooks_.stopProcessing();
  if (hooks_.saveSettings) hooks_.saveSettings();
  return 0;
}

int CVandrelApp::ExitInstance() {
  // The failing branches of InitInstance have already released the locks, and the crash history
  // must not be reset for a start that did not complete.
  if (!started_) {
    debugLog("ExitInstance - Vandrel not started");
    return 0;
  }
  debugLog("CVandrelApp::Exitinstance ");
  if (hooks_.freeModel) hooks_.freeModel();
  // A crash does not get here, so its history is still in the profile at the next start.
  CrashHistory::resetAfterCleanExit(*profile_);
  debugLog("Vandrel Stopped");
  Logs::instance().close();
  // The locks go last, so a waiting instance gets in only after the model is freed and the log is
  // closed.
  instanceLock_.release();
  machineWideLock_.release();
  started_ = false;
  return 0;
}
