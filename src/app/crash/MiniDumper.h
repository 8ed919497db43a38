// Crash handling of the whole process. A fault signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) or an uncaught exception ends in one handler that,
// in this order: moves Vandrel.XML aside as <base>xml and puts a copy back
// (the settings saved last), writes the small and full dump files and the
// version file, leaves a crash note for the profile ("Crash": "DumpFail",
// "DumpText"), and replaces the process by a new copy started with "-crash"
// and the switches it had; the restarted copy moves the note into the
// profile (applyCrashNote). The workers end with the process image.
//
// The handler runs on an alternate signal stack. Paths and the restart
// command are fixed by configure() before any crash; everything the handler
// does uses only async-signal-safe calls, except the two hooks (an atomic
// read and an unlock). It is guarded: a second fault on the handling thread,
// or a handler that hangs longer than CrashSetup::handlerTimeLimitSeconds,
// goes straight to the dumps (when not yet written) and the restart. A fault
// on another thread meanwhile waits for the restart.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

namespace platform {
class IniProfile;
}

struct CrashSetup {
  QString programFolder;
  // The program started again after a crash and its arguments: the first list
  // when processing was not running, the second when it was.
  QString executable;
  QStringList restartArguments;
  QStringList restartArgumentsWhenProcessing;
  QString buildString;
  // A handler still running after this long is stuck: it restarts at once.
  unsigned handlerTimeLimitSeconds = 30;
};

class MiniDumper {
 public:
  // Installs the handlers for the whole process and an alternate signal stack
  // for the calling thread. `applicationName` starts the dump names ("Vandrel";
  // empty means "Application"). False when already installed.
  static bool install(const QString& applicationName);
  // Fixes the paths and the restart command. Call at start-up, before workers run.
  static void configure(const CrashSetup& setup);

  // Hooks of the parts that own the state; set before workers run.
  // Whether processing was running (passes "-regstart" on at the restart).
  static void setProcessingRunningHook(std::function<bool()> hook);
  // Releases the single-instance lock before the new copy starts.
  static void setReleaseStartLockHook(std::function<void()> hook);

  // The crash note in the program folder, and its move into the profile at
  // the next start (nothing when there is none).
  static constexpr const char* crashNoteName = "Vandrel.crashnote";
  static void applyCrashNote(const QString& programFolder, platform::IniProfile& profile);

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
