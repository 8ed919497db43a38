// Crash handling of the whole process. A fault signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) or an uncaught exception ends in one handler that,
// in this order: moves Vandrel.XML aside as <base>xml, asks the workers to
// stop without waiting, saves the settings from memory, writes the small and
// full dump files and the version file, records the dump in the profile
// ("Crash": "DumpFail", "DumpText"), flushes and closes the logs, and
// replaces the process by a new copy started with "-crash" and the switches
// it had.
//
// The handler runs on an alternate signal stack. Paths and the restart
// command are fixed by configure() before any crash; the dump files, trace
// lines and the restart use only async-signal-safe calls. The steps that need
// more (stopping workers, saving settings, the profile) run through hooks and
// are guarded: a second fault on the handling thread, or a handler that hangs
// longer than CrashSetup::handlerTimeLimitSeconds, goes straight to the dumps (when not
// yet written) and the restart. A fault on another thread meanwhile waits for
// the restart.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

struct CrashSetup {
  QString programFolder;
  // The program started again after a crash and its arguments: the first list
  // when processing was not running, the second when it was.
  QString executable;
  QStringList restartArguments;
  QStringList restartArgumentsWhenProcessing;
  QString buildString;
  // The application profile (Vandrel.ini).
  QString profilePath;
  // A handler still running after this long is stuck: it restarts at once.
  unsigned handlerTimeLimitSeconds = 30;
};

class MiniDumper {
 public:
  // Installs the handlers for the whole process and an alternate signal stack
  // for the calling thread. `applicationName` starts the dump names ("Vandrel";
  // empty means "Application"). False when already installed.
  static bool install(const QString& applicationName);
  static bool installed();
  // Fixes the paths and the restart command. Call at start-up, before workers run.
  static void configure(const CrashSetup& setup);

  // Hooks of the parts that own the state; set before workers run.
  // Whether processing was running (passes "-regstart" on at the restart).
  static void setProcessingRunningHook(std::function<bool()> hook);
  // Clears the auto-connect state and asks every worker to stop, without waiting.
  static void setStopWorkersHook(std::function<void()> hook);
  // Saves the settings without waiting for locks the crashed thread may hold.
  // Register it only once the settings are loaded.
  static void setSaveSettingsHook(std::function<void()> hook);
  // Releases the single-instance lock before the new copy starts.
  static void setReleaseStartLockHook(std::function<void()> hook);

  // The dump base name for a local time: "<folder>/<name>YY_MMDD_hhmmss."
  static QString dumpBaseName(const QString& folder, const QString& applicationName, int year, int month, int day,
                              int hour, int minute, int second);
};

// An alternate signal stack for the thread that creates it, so that the crash
// handler also runs after a stack overflow. Every long-lived thread holds one.
class CrashAltStack {
 public:
  static constexpr std::size_t size = 256 * 1024;
  CrashAltStack();
  ~CrashAltStack();
  CrashAltStack(const CrashAltStack&) = delete;
  CrashAltStack& operator=(const CrashAltStack&) = delete;

 private:
  void* memory_ = nullptr;
};
