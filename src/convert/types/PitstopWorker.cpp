/*
 * Runs a worker thread that preflights queued PDF files through a library object it owns, and puts
 * that worker into the scheduler or takes it out again. The thread starts the library first, then
 * alternates between waiting and working until a stop arrives; without an installation it only
 * waits. Each file is opened, processed and saved by outcome in preflight(), while processFile()
 * around it decides between passing the file on and handing it back. Library result codes go
 * through checkResult(), which lets warnings by and turns errors into the CWException that
 * processFile() catches. The progress callback reads the current file under the worker's lock, and
 * its return value can end a running preflight.
 */
#include "convert/types/PitstopWorker.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/CConvert.h"
#include "convert/QueuedFiles.h"
#include "engine/EngineServices.h"
#include "engine/FieldPosition.h"
#include "engine/WorkerRegistry.h"
#include "engine/socket/StatusText.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "model/flow/FolderNode.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

#include <cstdio>

using namespace platform::standin;

namespace {

// The longest single wait. Without an installation it is also the longest gap between two looks
// for files that need the preflight.
constexpr std::uint32_t workWaitMs = 60'000;
// The border checkResult() uses: 1 to 2000 is logged and the work goes on, 2001 and up throws.
constexpr std::uint32_t lastWarningCode = 2000;

// Inserts `text` into `name` where the rule says; false when the place is not found.
bool applyInsert(const insertType& rule, QString& name, const QString& text) {
  // `at` is filled in by findFieldPosition(); when that fails, `name` is left as it was, so the
  // caller can still quote it.
  int at = 0;
  if (!findFieldPosition(name, rule.forward, rule.at, rule.atText, at, rule.insertLeft)) return false;
  name.insert(at, text);
  return true;
}

// The path of a profile or Action List: absolute as given, else in its folder.
QString resourcePath(const QString& name, const QString& folder) {
  // The two parts are joined with no separator between them, so `folder` has to end in one.
  return isAbsolutePitstopPath(name) ? name : folder + name;
}

void echo(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

// The step is padded to 40 columns so that the paths line up: "Saving file" (11 characters) is
// followed by 29 spaces before the colon.
void echoStep(const char* step, const QString& path) { echo(platform::formatText("%-*s: %s", 40, step, path)); }

// The handles of one preflight, closed whatever happens.
struct OpenHandles {
  // A handle of 0 means not opened. The library fills the fields through their addresses, so the
  // destructor closes just what was reached before a return or a throw.
  PreflightLibrary& library;
  EPL_Handle configuration = 0;
  EPL_Handle document = 0;
  EPL_Handle report = 0;

  // Closes in the reverse order of opening: report, document, configuration. Failures are echoed
  // and not thrown, since a throw from a destructor during unwinding would end the program.
  ~OpenHandles() {
    if (report && library.EPL_DeleteReportHandle(report) != eplOk) echo(QStringLiteral("Failed to close the report!"));
    if (document && library.EPL_DeletePdfHandle(document) != eplOk) {
      echo(QStringLiteral("Failed to close the pdf document!"));
    }
    if (configuration) library.EPL_CloseConfiguration(configuration);
  }
};

}  // namespace

// The base class is initialised before environment_, so `environment.services` is still filled
// when it is read here; the move comes after it.
CPitstop::CPitstop(PitstopEnvironment environment)
    : QueueWorker(QStringLiteral("CPitstop"), longStopTimeout, environment.services,
                  {filePitstopQueue, filePitstopProcessing}),
      environment_(std::move(environment)) {}

CPitstop::~CPitstop() {
  if (started_) library_.EPL_Finalize();
}

// Only prints and never decides. It has to be called before checkResult() for the same code,
// because that call may throw and the text would be lost.
void CPitstop::echoFailure(const char* what, EPL_Result code) {
  if (code == eplOk) return;
  echo(QString::fromLatin1(what));
  EPL_Text text;
  if (library_.EPL_GetErrorString(code, &text) != eplOk) {
    echo(platform::formatText("Error getting error message for error code %d", int(code)));
    return;
  }
  echo(platform::formatText("%s %d: %s", code >= lastWarningCode ? "Error" : "Warning", int(code),
                            QString::fromUtf8(text.text)));
}

// The step text is cut to 4000 characters for both the log and the exception. With code 1500 the
// step is logged and the caller continues; with 2001 the caller is left by the throw.
void CPitstop::checkResult(EPL_Result code, const QString& step) {
  if (code == eplOk) return;
  const QString text = step.left(4000);
  if (code > lastWarningCode) {
    debugLog("CPitstop error : %s (%lu)", text, static_cast<unsigned long>(code));
    throw CWException(platform::formatText("%s (err %lu)", text, static_cast<unsigned long>(code)));
  }
  debugLog("CPitstop warning : %s (%lu)", text, static_cast<unsigned long>(code));
}

void CPitstop::startLibrary() {
  if (started_) return;
  const PitstopResources& found = resources();
  // A failed start-up is not tried again while the program runs.
  started_ = true;
  static const EPL_AppIdentity identity{28, 100002, "Vandrel", "VNDR", "1.0", "VN", "Vandrel file automation"};
  EPL_InitRecord init;
  init.identity = &identity;
  init.serverFolder = found.serverFolder;
  checkResult(library_.EPL_Initialize(init), QStringLiteral("Initializing Pitstop server"));
  EPL_ProgressRecord progressRecord;
  progressRecord.callback = [this](double fraction) { return progress(fraction); };
  checkResult(library_.EPL_RegisterProgressCallback(progressRecord), QStringLiteral("Setting progress callback"));
}

// Turns the library's fraction into bytes of the current file: 0.25 of a 2000 byte file gives 500.
// An abort of the file, processing switched off or a requested stop each return 1. With no current
// file there is nothing to measure and 0 is returned.
int CPitstop::progress(double fraction) {
  std::lock_guard guard(lock());
  File* file = currentFile();
  if (!file) return 0;
  file->bytesDone = std::uint64_t(double(file->size) * fraction);
  const bool running = environment_.services->flowModel.runState().processingRunning.load();
  return file->abort.load() || !running || stopRequested() ? 1 : 0;
}

void CPitstop::go() {
  const FileQueueThread marker(FileQueue::pitstop);
  // An empty server folder is the sign that no installation was located. The wait returns only on
  // a stop, so the library is not touched on this path.
  if (resources().serverFolder.isEmpty()) {
    waitWithoutInstallation();
    return;
  }
  try {
    startLibrary();
  } catch (const CWException& e) {
    // The scheduler starts the worker again at every pass: the trace says
    // it once per run, the status bar every time.
    if (!startFailureLogged_) {
      debugLog("CPitstop error : %s", e.message());
      debugLog("CPitstop::go() stopping thread");
      startFailureLogged_ = true;
    }
    socketlink::setStatusText(platform::formatText("Pitstop : %s", e.message()));
    return;
  }
  // Files queued while the worker was stopped are taken at once.
  workEvent().set();
  for (;;) {
    // 0 is the stop and 1 is queued work; any other value just starts the next wait.
    const int woken = waitStopOrWork(workWaitMs);
    if (woken == 0) break;
    if (woken == 1) processQueuedFiles();
  }
  debugLog("CPitstop::go() stopping thread");
}

void CPitstop::waitWithoutInstallation() {
  // Said once, when a file needs the preflight: a machine whose flows use
  // none is not told about a program it does not need.
  const auto sayWhenNeeded = [this] {
    if (startFailureLogged_) return;
    ActiveFiles& files = environment_.services->flowModel.activeFiles();
    ActiveFilesLock lock = files.lock();
    // Leaves before the flag is set, so the next round looks again until a file is really waiting.
    // The count is taken under the list's lock.
    if (files.countInState(filePitstopQueue) == 0) return;
    const QString reason = QStringLiteral("Could not locate PitStop on computer");
    debugLog("CPitstop error : %s", reason);
    socketlink::setStatusText(platform::formatText("Pitstop : %s", reason));
    startFailureLogged_ = true;
  };
  // Queued files keep their state; the worker stays until processing stops
  // instead of ending and being started again at every pass.
  sayWhenNeeded();
  while (waitStopOrWork(workWaitMs) != 0) sayWhenNeeded();
  debugLog("CPitstop::go() stopping thread");
}

void CPitstop::processFile(File& file, actions::AConvert& action) {
  try {
    startFile(file);
    preflight(action, file);
    clearfile();
    passOnConvertedFile(file, environment_.services->fileLogs);
  } catch (const CWException& e) {
    // Needed here as well because the throw may come before the clearfile() above. If
    // passOnConvertedFile() is what threw, this is the second call for the same file.
    clearfile();
    debugLog(" exception in pitstop thread (%lu) %s%s error : %s %x", threadId(), file.folder, file.name, e.message(),
             traceAddress(&file));
    handBackFailedFile(file, e);
  }
}

void CPitstop::preflight(actions::AConvert& action, File& file) {
  const pitstopSettingsType& settings = action.typeSettings<pitstopSettingsType>();
  // Both names start as the file's own. The report text goes into the report name only; the
  // outcome text further down goes into both.
  QString reportName = file.name;
  QString outputName = file.name;
  // The profile and Action Lists may come from the matching prefix entry;
  // the report and output settings are always the action's own.
  pitstopSettingsType profiles = settings;
  if (action.destinationListInUse()) {
    if (const auto entry = action.destinationPrefixes->findMatch(file, nullptr, false, nullptr)) {
      profiles.readProfileAttrs(entry->targetSettings);
    }
  }
  if (!applyInsert(settings.reportInsert, reportName, settings.reportText)) {
    throwFail("Could not insert report text %s in filename", settings.reportText);
  }

  // Declared ahead of the first library call, so every later throw in this method closes what is
  // open.
  OpenHandles handles{library_};
  const EPL_Result created = library_.EPL_CreateConfiguration(&handles.configuration);
  echoFailure("Failed to create a configuration!", created);
  checkResult(created, QStringLiteral("Creating configuration handle"));

  const QString profile = resourcePath(profiles.profile, resources().profilesFolder);
  checkResult(library_.EPL_SetFilePathToSetting(handles.configuration, eplProfileSetting, EPL_Text::of(profile)),
              platform::formatText("Setting pdf profile %s", profile));
  checkResult(library_.EPL_SetAsCurrentConfiguration(handles.configuration),
              QStringLiteral("Set PDF profile configuration"));
  // Starts as eplOk so that the check after the loop passes when there are no Action Lists.
  EPL_Result actionListResult = eplOk;
  for (const QString& name : profiles.actionListNames()) {
    const QString path = resourcePath(name, resources().actionListsFolder);
    // Action Lists use the same setting key as the profile, so each path is made current before
    // the next one is set.
    checkResult(library_.EPL_SetFilePathToSetting(handles.configuration, eplProfileSetting, EPL_Text::of(path)),
                platform::formatText("Setting Action List %s", path));
    actionListResult = library_.EPL_SetAsCurrentConfiguration(handles.configuration);
    checkResult(actionListResult, platform::formatText("Set Action List configuration %s", path));
  }
  checkResult(actionListResult, QStringLiteral("Set ActionList configuration"));

  echoStep("Opening file", file.tempName);
  const EPL_Result opened = library_.EPL_CreatePdfHandle(EPL_Text::of(file.tempName), &handles.document);
  echoFailure("Failed to create the pdf document handle!", opened);
  checkResult(opened, platform::formatText("Opening PDF %s", file.tempName));

  // The report handle comes into being here. It is written into `handles`, where the statistics,
  // the saving and the destructor find it.
  EPL_ProcessRecord process;
  process.document = &handles.document;
  process.report = &handles.report;
  checkResult(library_.EPL_Process(process), QStringLiteral("Processing PDF"));

  EPL_ReportStats stats;
  stats.report = &handles.report;
  checkResult(library_.EPL_GetReportStatsForReport(stats), QStringLiteral("Getting report stats"));

  // These defaults belong to a result without errors or warnings: the PDF is saved whatever the
  // settings say, the report only with reportSuccess.
  bool saveReport = false;
  bool saveOutput = true;
  // An empty text leaves both names alone. The place is searched in the name as it stands, so in
  // the report name the report text is already there. Error and warning texts both follow
  // errorInsert.
  const auto insertBoth = [&](const QString& text, const char* failure) {
    if (text.isEmpty()) return;
    for (QString* name : {&reportName, &outputName}) {
      if (!applyInsert(settings.errorInsert, *name, text)) throwFail(failure, text, *name);
    }
  };
  // Errors win over warnings: 2 errors and 5 warnings give the error text and the error settings,
  // and the warnings change nothing.
  if (stats.errors > 0) {
    insertBoth(settings.errorText, "Could not insert error text %s in filename %s");
    saveReport = settings.reportError;
    saveOutput = settings.outputError;
  } else if (stats.warnings > 0) {
    insertBoth(settings.warningText, "Could not insert warning text %s in filename %s");
    saveReport = settings.reportWarning;
    saveOutput = settings.outputWarning;
  } else {
    saveReport = settings.reportSuccess;
  }
  const QString destination = action.destinationFolder ? action.destinationFolder->path() : QString();
  // The folder is added after all inserts, so their positions are counted in the bare file name
  // and not in a path.
  reportName = platform::joinPath(destination, reportName);
  outputName = platform::joinPath(destination, outputName);

  if (saveReport) {
    echoStep("Saving report file", reportName);
    // The report is saved before the PDF, so an error here leaves the PDF unsaved.
    const EPL_Result saved = library_.EPL_SaveReport(handles.report, EPL_Text::of(reportName));
    echoFailure("Failed to save the report!", saved);
    checkResult(saved, platform::formatText("Saving report %s", reportName));
  } else {
    debugLog("CPitstop::preflight not saving report");
  }
  if (saveOutput) {
    echoStep("Saving file", outputName);
    const EPL_Result saved = library_.EPL_SavePdf(handles.document, EPL_Text::of(outputName));
    echoFailure("Failed to save the pdf document!", saved);
    checkResult(saved, platform::formatText("Saving PDF %s", outputName));
  } else {
    debugLog("CPitstop::preflight not saving report");
  }
}

PitstopEnvironment pitstopEnvironmentFor(const platform::IniProfile& profile, std::shared_ptr<EngineServices> services) {
  PitstopEnvironment environment;
  environment.services = std::move(services);
  const QString root = profile.getString(QStringLiteral("Settings"), QStringLiteral("pitstopprogramfiles"),
                                         QStringLiteral("/opt"));
  // Filled even when nothing is installed, because resources() dereferences the pointer; go()
  // tells that case by the empty server folder.
  environment.resources = std::make_shared<const PitstopResources>(PitstopResources::locate(root));
  return environment;
}

std::shared_ptr<CPitstop> registerPitstopWorker(WorkerRegistry& registry, PitstopEnvironment environment) {
  // Copied first, since `environment` is moved into the worker on the next line and its pointer is
  // needed for the wake.
  const std::shared_ptr<EngineServices> services = environment.services;
  auto worker = std::make_shared<CPitstop>(std::move(environment));
  registry.add(WorkerSlot::pitstop, worker);
  if (services) services->flowModel.fileQueueWakes().set(FileQueue::pitstop, wakeWhileAlive(worker));
  return worker;
}

void unregisterPitstopWorker(WorkerRegistry& registry, FlowModel& model, const CPitstop& worker) {
  // The wake is taken away first, so the queue stops calling for a worker that is about to leave
  // the registry.
  model.fileQueueWakes().set(FileQueue::pitstop, {});
  registry.remove(worker);
}
