#include "app/crash/MiniDumper.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CWException.h"
#include "app/crash/CrashDump.h"
#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "app/crash/SignalSafeText.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

extern char** environ;

namespace {

using crash_detail::FixedText;
using Path = FixedText<4096>;

constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A restart command as execve wants it, built before any crash.
struct RestartCommand {
  std::vector<std::string> storage;
  std::vector<char*> argv;
  std::string traceText;

  RestartCommand(const QString& executable, const QStringList& arguments) {
    storage.push_back(QFile::encodeName(executable).toStdString());
    for (const QString& argument : arguments) storage.push_back(argument.toStdString());
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    traceText = "restarting Vandrel with commandline";
    for (const std::string& s : storage) traceText += " " + s;
  }
};

// What the handler needs, fixed by configure().
struct Prepared {
  std::string applicationName;
  std::string programFolder;
  std::string settingsPath;
  std::string tracePath;
  std::string buildString;
  std::string crashNotePath;
  long utcOffsetSeconds = 0;
  unsigned handlerTimeLimitSeconds;
  RestartCommand idle;
  RestartCommand processing;

  Prepared(const CrashSetup& setup, const std::string& name)
      : applicationName(name),
        programFolder(QFile::encodeName(setup.programFolder).toStdString()),
        settingsPath(
            QFile::encodeName(platform::joinPath(setup.programFolder, QStringLiteral("Vandrel.XML"))).toStdString()),
        tracePath(
            QFile::encodeName(platform::joinPath(setup.programFolder, QStringLiteral("debugLog.txt"))).toStdString()),
        buildString(setup.buildString.toStdString()),
        crashNotePath(QFile::encodeName(platform::joinPath(setup.programFolder, QLatin1String(MiniDumper::crashNoteName)))
                          .toStdString()),
        handlerTimeLimitSeconds(setup.handlerTimeLimitSeconds),
        idle(setup.executable, setup.restartArguments),
        processing(setup.executable, setup.restartArgumentsWhenProcessing) {}
};

struct Hooks {
  // Serialises registrations; `changing` tells the handler a hook is being
  // replaced (the handler never takes the lock: the crash may be inside it).
  std::mutex mutex;
  std::atomic<bool> changing{false};
  std::function<bool()> processingRunning;
  std::function<void()> releaseStartLock;
};

// Process-wide state of the handler: set up at start-up, read after a crash.
std::atomic<bool> installedFlag{false};
std::string applicationName = "Application";
std::unique_ptr<Prepared> prepared;
Hooks hooks;
std::unique_ptr<CrashAltStack> mainAltStack;

std::atomic<pid_t> handlingThread{0};
std::atomic<bool> emergencyEntered{false};
std::atomic<bool> dumpsAttempted{false};
std::atomic<bool> processingWasRunning{false};
Path dumpBase;
char terminateNote[1024];
std::atomic<const char*> pendingNote{nullptr};

// A copy of the first fault, for the emergency path.
int firstSignal = 0;
siginfo_t firstInfo;
ucontext_t firstContext;
bool haveFirstContext = false;

// Destroyed before the state above: a fault while the process exits (a
// library's own exit handler) takes the default action instead of a handler
// that would read freed state.
struct DefaultActionsAtExit {
  ~DefaultActionsAtExit() {
    if (!installedFlag) return;
    for (const int signal : faultSignals) ::signal(signal, SIG_DFL);
    ::signal(SIGALRM, SIG_DFL);
  }
} defaultActionsAtExit;

pid_t currentThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void appendToTrace(const char* bytes, std::size_t size) {
  const int fd = ::open(prepared->tracePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  crash_detail::FdWriter(fd).bytes(bytes, size);
  ::close(fd);
}

// One trace line written with write(2): "hh:mm:ss tick dd/mm tTID : text".
void safeTrace(const char* text, const char* detail = nullptr) {
  if (!prepared || !Logs::instance().traceOn()) return;
  timespec realtime{}, monotonic{};
  ::clock_gettime(CLOCK_REALTIME, &realtime);
  ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
  const crash_detail::CivilTime t = crash_detail::civilTime(realtime.tv_sec, prepared->utcOffsetSeconds);
  FixedText<2048> line;
  line.appendDecimal(static_cast<unsigned>(t.hour), 2).append(':').appendDecimal(static_cast<unsigned>(t.minute), 2);
  line.append(':').appendDecimal(static_cast<unsigned>(t.second), 2).append(' ');
  line.appendDecimal(static_cast<std::uint64_t>(monotonic.tv_sec) * 1000 +
                     static_cast<std::uint64_t>(monotonic.tv_nsec) / 1000000);
  line.append(' ')
      .appendDecimal(static_cast<unsigned>(t.day), 2)
      .append('/')
      .appendDecimal(static_cast<unsigned>(t.month), 2);
  line.append(" t").appendDecimal(static_cast<std::uint64_t>(currentThread())).append(" : ").append(text);
  if (detail) line.append(detail);
  line.append('\n');
  appendToTrace(line.c_str(), line.size());
}

// The lines handed over by any thread and those the crashing thread held
// for its step in progress: they led up to the crash, so they come before
// the handler's own.
void writeHeldTraceOfCrashingThread() {
  for (const std::string_view held : {takeHandedTraceForCrash(), takeHeldTraceForCrash()}) {
    if (prepared && !held.empty()) appendToTrace(held.data(), held.size());
  }
}

void safeTraceNumber(const char* text, std::uint64_t number) {
  char digits[24];
  crash_detail::formatDecimal(number, 1, digits);
  safeTrace(text, digits);
}

Path pathWithSuffix(const char* suffix) {
  Path path;
  path.append(dumpBase.c_str()).append(suffix);
  return path;
}

void buildDumpBase() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const crash_detail::CivilTime t = crash_detail::civilTime(now.tv_sec, prepared->utcOffsetSeconds);
  dumpBase.clear();
  dumpBase.append(prepared->programFolder.c_str()).append('/').append(prepared->applicationName.c_str());
  dumpBase.appendDecimal(static_cast<unsigned>(t.year % 100), 2).append('_');
  dumpBase.appendDecimal(static_cast<unsigned>(t.month), 2).appendDecimal(static_cast<unsigned>(t.day), 2).append('_');
  dumpBase.appendDecimal(static_cast<unsigned>(t.hour), 2).appendDecimal(static_cast<unsigned>(t.minute), 2);
  dumpBase.appendDecimal(static_cast<unsigned>(t.second), 2).append('.');
}

int createDumpFile(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

// Writes the small dump, the version file and the full dump. Returns the
// reason when the small dump could not be written, else null.
const char* writeDumps(const crash_detail::FaultContext& fault, bool* smallWritten) {
  *smallWritten = false;
  // A fault while writing them must not lead to writing them again.
  dumpsAttempted = true;
  const Path smallPath = pathWithSuffix("dmp");
  const Path fullPath = pathWithSuffix("full.dmp");
  const int small = createDumpFile(smallPath.c_str());
  if (small < 0) return "could not open file to save dumpfile";
  const int full = createDumpFile(fullPath.c_str());
  if (crash_detail::writeSmallDump(small, fault)) {
    const Path versionPath = pathWithSuffix("ver");
    const int version = createDumpFile(versionPath.c_str());
    if (version >= 0) {
      crash_detail::FdWriter(version).text(fault.buildString);
      ::close(version);
    }
    *smallWritten = true;
  } else {
    safeTraceNumber("MiniDumper crashed error saving small dmp ", static_cast<std::uint64_t>(errno));
  }
  ::close(small);
  if (full >= 0) {
    if (!crash_detail::writeFullDump(full, fault)) {
      safeTraceNumber("MiniDumper crashed error saving large dmp ", static_cast<std::uint64_t>(errno));
    }
    ::close(full);
  }
  return nullptr;
}

// The settings must survive even when nothing saved them: put the pre-crash
// copy back under its name.
void keepSettingsFile() {
  if (::access(prepared->settingsPath.c_str(), F_OK) == 0) return;
  const Path saved = pathWithSuffix("xml");
  const int in = ::open(saved.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  const int out = ::open(prepared->settingsPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out >= 0) {
    crash_detail::FdWriter copy(out);
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(in, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0) copy.bytes(chunk, static_cast<std::size_t>(got));
    }
    copy.flush();
    ::close(out);
    safeTrace("Vandrel.xml was not saved after the crash, the copy from before the crash is kept");
  }
  ::close(in);
}

[[noreturn]] void dieWithDefault(int signal) {
  ::signal(signal == SIGALRM ? SIGABRT : signal, SIG_DFL);
  sigset_t all;
  sigemptyset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  ::raise(signal == SIGALRM ? SIGABRT : signal);
  ::_exit(128 + signal);
}

[[noreturn]] void restart(int signal) {
  ::alarm(0);
  const RestartCommand& command = processingWasRunning ? prepared->processing : prepared->idle;
  safeTrace(command.traceText.c_str());
  // The new copy gets none of our descriptors (logs, locks, sockets).
  ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
  sigset_t all;
  sigemptyset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  for (const int s : faultSignals) ::signal(s, SIG_DFL);
  ::execve(command.argv[0], command.argv.data(), environ);
  safeTraceNumber("restarting Vandrel failed, error ", static_cast<std::uint64_t>(errno));
  dieWithDefault(signal);
}

// A second fault while handling the crash, or a handler that hangs.
[[noreturn]] void emergency(int signal) {
  if (emergencyEntered.exchange(true)) dieWithDefault(signal);
  safeTrace("MiniDumper crashed again while handling the crash, signal ", crash_detail::signalName(signal));
  if (dumpBase.size() == 0) buildDumpBase();
  if (!dumpsAttempted && haveFirstContext) {
    crash_detail::FaultContext fault;
    fault.signal = firstSignal;
    fault.info = &firstInfo;
    fault.context = &firstContext;
    fault.thread = handlingThread;
    fault.buildString = prepared->buildString.c_str();
    fault.note = "the crash handling faulted before the dump was written";
    bool smallWritten = false;
    writeDumps(fault, &smallWritten);
  }
  keepSettingsFile();
  restart(signal);
}

// Hooks are skipped while one is being replaced (or the crash is inside a
// registration).
void callHook(const std::function<void()>& hook) {
  if (!hooks.changing && hook) hook();
}

bool askHook(const std::function<bool()>& hook) { return !hooks.changing && hook && hook(); }

template <class Hook>
void replaceHook(Hook& slot, Hook hook) {
  std::lock_guard lock(hooks.mutex);
  hooks.changing = true;
  slot = std::move(hook);
  hooks.changing = false;
}

// Where the restarted copy finds the dump: two lines, "DumpText=<base>" and
// "DumpFail=<reason>", written with write(2) (the profile writer is not
// async-signal-safe); applyCrashNote moves them into the profile.
void writeCrashNote(const char* reason) {
  const int fd = ::open(prepared->crashNotePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  crash_detail::FdWriter note(fd);
  note.text("DumpText=").text(dumpBase.c_str()).text("\nDumpFail=").text(reason ? reason : "").text("\n");
  note.flush();
  ::close(fd);
}

[[noreturn]] void handleCrash(int signal, siginfo_t* info, void* context) {
  firstSignal = signal;
  if (info) std::memcpy(&firstInfo, info, sizeof firstInfo);
  if (context) std::memcpy(&firstContext, context, sizeof firstContext);
  haveFirstContext = true;
  ::alarm(prepared->handlerTimeLimitSeconds);
  writeHeldTraceOfCrashingThread();

  buildDumpBase();
  const Path savedSettings = pathWithSuffix("xml");
  ::rename(prepared->settingsPath.c_str(), savedSettings.c_str());
  // The copy keeps the file's mode through the rename; it holds passwords.
  ::chmod(savedSettings.c_str(), 0600);
  processingWasRunning = askHook(hooks.processingRunning);

  // Only async-signal-safe steps here: the workers end with the restart
  // (execve), and the settings saved last are kept (a save from memory would
  // take locks and allocate inside the crashed process).
  keepSettingsFile();

  safeTraceNumber("MiniDumper crashed preparing to write dump ", static_cast<std::uint64_t>(handlingThread.load()));
  crash_detail::FaultContext fault;
  fault.signal = signal;
  fault.info = info;
  fault.context = static_cast<const ucontext_t*>(context);
  fault.thread = handlingThread;
  fault.buildString = prepared->buildString.c_str();
  fault.note = signal == SIGABRT ? pendingNote.load() : nullptr;
  bool smallWritten = false;
  const char* reason = writeDumps(fault, &smallWritten);
  if (reason) safeTrace("MiniDumper crashed - failed to create dmp file : ", reason);
  writeCrashNote(reason);

  callHook(hooks.releaseStartLock);
  const timespec pause{0, 100'000'000};
  ::nanosleep(&pause, nullptr);
  restart(signal);
}

void onFault(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  if (!prepared) dieWithDefault(signal);
  const pid_t self = currentThread();
  pid_t expected = 0;
  if (!handlingThread.compare_exchange_strong(expected, self)) {
    if (expected == self) emergency(signal);
    // Another thread handles the crash; the restart ends this one too.
    for (;;) ::pause();
  }
  errno = savedErrno;
  handleCrash(signal, info, context);
}

void onAlarm(int signal, siginfo_t*, void*) {
  // Only a hanging crash handler arms the alarm.
  if (handlingThread != 0 && prepared) emergency(signal);
}

void onTerminate() {
  const char* text = "std::terminate called without an active exception";
  std::string message;
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = "uncaught exception: " + getExceptionText(e).toStdString();
    } catch (...) {
      message = "uncaught exception of unknown type";
    }
    text = message.c_str();
  }
  std::strncpy(terminateNote, text, sizeof terminateNote - 1);
  pendingNote = terminateNote;
  std::abort();
}

}  // namespace

bool MiniDumper::install(const QString& name) {
  if (installedFlag.exchange(true)) {
    debugLog("MiniDumper::install called twice");
    return false;
  }
  applicationName = name.isEmpty() ? std::string("Application") : name.toStdString();
  crash_detail::prepareBacktrace();
  mainAltStack = std::make_unique<CrashAltStack>();
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal : faultSignals) ::sigaction(signal, &action, nullptr);
  action.sa_sigaction = onAlarm;
  ::sigaction(SIGALRM, &action, nullptr);
  std::set_terminate(onTerminate);
  return true;
}

void MiniDumper::configure(const CrashSetup& setup) {
  auto next = std::make_unique<Prepared>(setup, applicationName);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  next->utcOffsetSeconds = local.tm_gmtoff;
  prepared = std::move(next);
}

void MiniDumper::setProcessingRunningHook(std::function<bool()> hook) {
  replaceHook(hooks.processingRunning, std::move(hook));
}

void MiniDumper::applyCrashNote(const QString& programFolder, platform::IniProfile& profile) {
  QFile note(platform::joinPath(programFolder, QLatin1String(crashNoteName)));
  if (!note.open(QIODevice::ReadOnly)) return;
  const QList<QByteArray> lines = note.read(16 * 1024).split('\n');
  note.close();
  const QString section = QStringLiteral("Crash");
  for (const QByteArray& line : lines) {
    if (line.startsWith("DumpText=")) {
      profile.writeString(section, QStringLiteral("DumpText"), QFile::decodeName(line.mid(9)));
    } else if (line.startsWith("DumpFail=")) {
      const QString reason = QString::fromUtf8(line.mid(9));
      if (reason.isEmpty()) {
        profile.removeKey(section, QStringLiteral("DumpFail"));
      } else {
        profile.writeString(section, QStringLiteral("DumpFail"), reason);
      }
    }
  }
  note.remove();
}

void MiniDumper::setReleaseStartLockHook(std::function<void()> hook) {
  replaceHook(hooks.releaseStartLock, std::move(hook));
}

QString MiniDumper::dumpBaseName(const QString& folder, const QString& name, int year, int month, int day, int hour,
                                 int minute, int second) {
  return platform::joinPath(folder, platform::formatText("%s%02d_%02d%02d_%02d%02d%02d.", name, year % 100, month, day,
                                                         hour, minute, second));
}

CrashAltStack::CrashAltStack() {
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, size);
    return;
  }
  memory_ = memory;
}

CrashAltStack::~CrashAltStack() {
  if (!memory_) return;
  stack_t disable{};
  disable.ss_flags = SS_DISABLE;
  ::sigaltstack(&disable, nullptr);
  ::munmap(memory_, size);
}
