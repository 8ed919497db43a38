/*
 * Carries the main window's requests over to the processing engine and turns the engine's state
 * into plain values for display. load() runs the loader and records its result in an atomic flag;
 * loadedEngine() reads that flag and hands out the engine or null. The methods that need the
 * engine ask for it anew on each call and answer false, zero, null or an empty value without one,
 * except the two SMS senders, which throw. Methods that change the list of active files take that
 * list's mutex, since worker threads share it.
 */
#include "program/EngineBackend.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/CPolling.h"
#include "engine/EngineServices.h"
#include "engine/processing/FilesInWork.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "engine/startup/VandrelEngine.h"
#include "indesign/CPhotoShop.h"
#include "mail/MailEnvironment.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FlowGroup.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Paths.h"

#include <QFile>

#include <filesystem>

namespace program {

// ProgramEngine passes the application's configuration hook as `load` and a getter for its own
// engine pointer as `engine`. An empty `load` counts as a failed load, but `engine` is called
// unchecked once loading has succeeded, so it must be callable.
EngineBackend::EngineBackend(std::function<bool()> load, std::function<VandrelEngine*()> engine, int autostartMode)
    : load_(std::move(load)), engine_(std::move(engine)), autostartMode_(autostartMode) {}

bool EngineBackend::load() {
  const bool loaded = load_ && load_();
  // The release store pairs with the acquire load in loadedEngine(): a thread that sees true also
  // sees what the loader wrote while building the engine. It must therefore come after load_() has
  // returned.
  loaded_.store(loaded, std::memory_order_release);
  return loaded;
}

// Null has two sources: the flag is still false, or the getter itself returns null, as it does
// once ProgramEngine has reset its engine. Callers must test the result even after a successful
// load, and should not keep the pointer between calls.
VandrelEngine* EngineBackend::loadedEngine() const {
  return loaded_.load(std::memory_order_acquire) ? engine_() : nullptr;
}

bool EngineBackend::startProcessing() {
  VandrelEngine* engine = loadedEngine();
  // The start's save goes through the window's saver (FrameLifecycle).
  return engine && engine->startProcessing();
}

bool EngineBackend::schedulerRunning() const {
  const VandrelEngine* engine = loadedEngine();
  return engine && engine->scheduler() && engine->scheduler()->isRunning();
}

void EngineBackend::wakeScheduler() {
  if (VandrelEngine* engine = loadedEngine(); engine && engine->scheduler()) engine->scheduler()->wakeUp();
}

void EngineBackend::requestStop() {
  if (VandrelEngine* engine = loadedEngine()) engine->requestStop();
}

void EngineBackend::completeStop() {
  if (VandrelEngine* engine = loadedEngine()) engine->finishStop();
}

bool EngineBackend::saveSettings() {
  VandrelEngine* engine = loadedEngine();
  return engine && engine->services().settingsFile.saveSettings(false);
}

// Holds the active files' mutex for the whole write, unlike saveSettings(), and tells the
// scheduler about the save before letting go. The result of the write is not reported;
// prepareSave(true) gives a variant that returns it.
void EngineBackend::saveSettingsUnderLock() {
  VandrelEngine* engine = loadedEngine();
  if (!engine) return;
  const ActiveFilesLock lock = engine->services().flowModel.activeFiles().lock();
  engine->services().settingsFile.saveSettings(false);
  if (engine->scheduler()) engine->scheduler()->noteSettingsSaved();
}

// Splits a save in two: the part that reads the model runs now, on the caller's thread, and the
// returned function does the writing later. That function keeps the prepared data alive through
// its shared pointer but holds the engine as a bare pointer, so it must run before the engine is
// freed. Without an engine the caller still gets a callable function, which reports false.
std::function<bool()> EngineBackend::prepareSave(bool underLock) {
  VandrelEngine* engine = loadedEngine();
  if (!engine) return [] { return false; };
  SettingsFile& file = engine->services().settingsFile;
  // Committing comes before preparing, so that the prepared data is taken after the pending
  // settings have been committed.
  file.commitSettings();
  // What the save writes from the model is taken here, where the model
  // changes; Vandrel.XML only while processing is stopped.
  std::shared_ptr<const PreparedSave> prepared = file.prepareSave(!schedulerRunning());
  return [engine, prepared, underLock] {
    // The lock object is made unlocked, so one code path serves both cases. When `underLock` is
    // set, the mutex stays held through the write and the scheduler's notice until the function
    // returns.
    ActiveFilesLock lock(engine->services().flowModel.activeFiles().mutex(), std::defer_lock);
    if (underLock) lock.lock();
    const bool saved = engine->services().settingsFile.saveSettings(false, prepared.get());
    if (underLock && engine->scheduler()) engine->scheduler()->noteSettingsSaved();
    return saved;
  };
}

void EngineBackend::freeTransferWorkers() {
  if (VandrelEngine* engine = loadedEngine(); engine && engine->scheduler()) engine->scheduler()->freeTransferThreads();
}

void EngineBackend::checkConfiguration() {
  if (VandrelEngine* engine = loadedEngine()) engine->recheckConfiguration();
}

// Passes on the icon test given through setIconCheck(), as recheckNode() does; it is an empty
// function until the window has set one.
std::shared_ptr<CErrorCheck> EngineBackend::checkConfigurationForList(PathProbes probes) {
  VandrelEngine* engine = loadedEngine();
  return engine ? std::shared_ptr<CErrorCheck>(engine->checkConfigurationForList(iconMissing_, std::move(probes)))
                : nullptr;
}

bool EngineBackend::recheckNode(FlowNode& node) {
  VandrelEngine* engine = loadedEngine();
  return engine && engine->recheckNode(node, iconMissing_);
}

// Two kinds of "nothing" must be kept apart: without an engine the result is a default set of
// counts, while an empty optional means the list was locked just now and the caller should keep
// what it shows.
std::optional<gui::ProcessingCounts> EngineBackend::counts() {
  VandrelEngine* engine = loadedEngine();
  if (!engine) return gui::ProcessingCounts{};
  gui::ProcessingCounts counts;
  {
    // The status bar skips a second rather than wait for a busy list.
    const std::unique_lock lock(engine->services().flowModel.activeFiles().mutex(), std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    counts.active = engine->services().flowModel.activeFiles().size();
  }
  counts.waiting = engine->services().waitFiles.size();
  // -1 stands for "no countdown" and is given when there is no scheduler or it is not running, so
  // 0 remains a real value.
  counts.secondsToNextPoll = engine->scheduler() && engine->scheduler()->isRunning() ? engine->scheduler()->countdown() : -1;
  return counts;
}

// Reduces the client's states to two numbers: 2 when the connection failed or was refused, 0 for
// anything else. A missing engine or client also gives 0, so 0 does not prove that a connection
// exists.
int EngineBackend::connectionState() const {
  const VandrelEngine* engine = loadedEngine();
  const QuorvaneClient* client = engine ? engine->quorvane() : nullptr;
  if (!client) return 0;
  const int state = client->connectionState();
  return state == QuorvaneClient::failed || state == QuorvaneClient::refused ? 2 : 0;
}

bool EngineBackend::guiLocked() const {
  const VandrelEngine* engine = loadedEngine();
  return engine && engine->services().settingsFile.draft().guilocked;
}

bool EngineBackend::simpleMode() const {
  const VandrelEngine* engine = loadedEngine();
  return engine && engine->services().settingsFile.draft().simplemode;
}

std::optional<unsigned long> EngineBackend::mirrorArchiveFileNumber() const {
  const VandrelEngine* engine = loadedEngine();
  if (!engine) return std::nullopt;
  const auto& number = engine->services().settingsFile.draft().mirrorarchivefilenumber;
  if (!number) return std::nullopt;
  return static_cast<unsigned long>(*number);
}

void EngineBackend::setMirrorArchiveFileNumber(unsigned long number) {
  if (VandrelEngine* engine = loadedEngine()) {
    engine->services().settingsFile.draft().mirrorarchivefilenumber = static_cast<int>(number);
  }
}

bool EngineBackend::hasOldWaitFiles() {
  const waitFilesType* list = waitingFiles();
  return list && list->hasOldWaitFiles();
}

void EngineBackend::convertOldWaitFiles() {
  if (waitFilesType* list = waitingFiles()) list->addOldWaitFiles();
}

void EngineBackend::endProcessing() {
  if (VandrelEngine* engine = loadedEngine()) engine->stopProcessing();
}

// --- the monitor list and its row commands ---

ActiveFiles* EngineBackend::filesInWork() {
  VandrelEngine* engine = loadedEngine();
  return engine ? &engine->services().flowModel.activeFiles() : nullptr;
}

waitFilesType* EngineBackend::waitingFiles() {
  VandrelEngine* engine = loadedEngine();
  return engine ? &engine->services().waitFiles : nullptr;
}

int EngineBackend::deleteFilesInWork(const std::vector<FileId>& files) {
  ActiveFiles* list = filesInWork();
  if (!list) return 0;
  // Declared outside the block so that it outlives the lock; moving it inside would run the files'
  // destructors while the mutex is still held.
  std::vector<std::unique_ptr<File>> taken;
  {
    const ActiveFilesLock lock = list->lock();
    const std::vector<File*> found = list->filesWithIds(files);
    // From the last, as the list's own removal goes.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      File& file = **it;
      debugLog("CFileLogWnd::OnItemRClick deletetig active file %s", file.name);
      deleteTempFile(loadedEngine()->services().flowModel, file.tempName);
      taken.push_back(list->take(file));
    }
  }
  // Freed after the lock (their destructors post the removal of their rows).
  return int(taken.size());
}

int EngineBackend::deleteWaitingFiles(const std::vector<WaitFile*>& files) {
  waitFilesType* list = waitingFiles();
  if (!list) return 0;
  const std::lock_guard lock(list->mutex());
  // The caller's pointers may be older than the list. Each is looked up by address among the
  // current entries, under the mutex, before it is dereferenced; one that is no longer listed is
  // skipped and not counted.
  const std::vector<WaitFile*> listed = list->entries();
  int deleted = 0;
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    WaitFile* entry = *it;
    if (std::find(listed.begin(), listed.end(), entry) == listed.end()) continue;
    debugLog("CFileLogWnd::OnItemRClick deletetig waiting file %s", entry->name);
    deleteTempFile(list->model(), entry->tempPath);
    list->remove(entry);
    ++deleted;
  }
  if (deleted > 0) list->setPending();
  return deleted;
}

void EngineBackend::failOrphanedWaitFiles() {
  waitFilesType* list = waitingFiles();
  if (!list) return;
  // The size before and after shows whether validateFolders() took entries out; setPending() is
  // called only if the size changed.
  const std::size_t before = list->size();
  list->validateFolders();
  if (list->size() != before) list->setPending();
}

// Moves files from fileWaiting to fileReady and leaves those in another state alone. With three
// ids, one of them already ready, two files change and the result is 2.
int EngineBackend::activateFromWait(const std::vector<FileId>& files) {
  ActiveFiles* list = filesInWork();
  if (!list) return 0;
  int activated = 0;
  {
    const ActiveFilesLock lock = list->lock();
    for (File* file : list->filesWithIds(files)) {
      if (file->state() != fileWaiting) continue;
      file->setState(fileReady);
      ++activated;
    }
  }
  VandrelEngine* engine = loadedEngine();
  // The queue is woken after the block above has released the list's mutex, so a woken worker need
  // not wait for this thread to let go of it. Nothing is woken when no file changed.
  if (activated > 0 && engine) wakeFileQueue(engine->services().flowModel, FileQueue::performAction);
  return activated;
}

// Log number 0 selects the finished files and any other number the failed ones; the other methods
// taking `log` map it the same way.
std::vector<QStringList> EngineBackend::logLines(int log) {
  VandrelEngine* engine = loadedEngine();
  if (!engine) return {};
  return engine->services().fileLogs.copyLines(log == 0 ? FileLogs::finished : FileLogs::failed);
}

// Reads and resets the flag in one atomic step, so a change made by another thread in between is
// not lost. A true answer is given once per setting of the flag: calling this uses it up, and a
// second reader would miss the change.
bool EngineBackend::takeLogChanged(int log) {
  VandrelEngine* engine = loadedEngine();
  return engine && engine->services().fileLogs.ring(log == 0 ? FileLogs::finished : FileLogs::failed).changed.exchange(false);
}

void EngineBackend::clearLog(int log) {
  if (VandrelEngine* engine = loadedEngine()) engine->services().fileLogs.clear(log == 0 ? FileLogs::finished : FileLogs::failed);
}

void EngineBackend::clearFilesInWork() {
  if (VandrelEngine* engine = loadedEngine()) {
    clearActiveFiles(engine->services().flowModel.activeFiles(), &engine->services().flowModel);
  }
}

void EngineBackend::clearWaitingFiles() {
  if (waitFilesType* list = waitingFiles()) list->clear();
}

// Returns how many deletions failed, so 0 means success, but also that nothing was tried because
// processing runs. It takes the folder from the platform and works without a loaded engine. If one
// log and two entries of TEMP cannot be deleted, the result is 3.
int EngineBackend::clearProgramLogsAndTemp() {
  if (schedulerRunning()) {
    debugLog("clear all: processing runs, the logs and the temporary folder stay");
    return 0;
  }
  namespace fs = std::filesystem;
  const fs::path program = QFile::encodeName(platform::programFolder()).toStdString();
  int failed = 0;
  std::error_code error;
  for (const char* log : {"xml.log", "publishkorvenda.log"}) {
    // A log that does not exist is no failure: remove() then returns false but leaves `error`
    // clear.
    fs::remove(program / log, error);
    if (error) ++failed;
  }
  // Only a real directory of the program's own: a link named TEMP is left alone.
  const fs::path temp = program / "TEMP";
  // symlink_status() looks at the link itself, where status() would follow it and report the
  // target's directory. A missing TEMP ends here too, with only the log failures counted.
  if (!fs::is_directory(fs::symlink_status(temp, error))) return failed;
  for (fs::directory_iterator it(temp, error), end; !error && it != end; it.increment(error)) {
    // A separate error code keeps a failed deletion from ending the loop, whose condition tests
    // `error`. Only the entries are removed; the TEMP folder itself stays.
    std::error_code removing;
    fs::remove_all(it->path(), removing);
    if (removing) {
      ++failed;
      debugLog("clear all: could not delete %s", QFile::decodeName(it->path().c_str()));
    }
  }
  return failed;
}

QString EngineBackend::logPath(int log) {
  VandrelEngine* engine = loadedEngine();
  return engine ? engine->services().fileLogs.path(log == 0 ? FileLogs::finished : FileLogs::failed) : QString();
}

std::size_t EngineBackend::logCapacity() {
  VandrelEngine* engine = loadedEngine();
  // Asks the finished log's ring only; 500 is the answer while there is no engine.
  return engine ? engine->services().fileLogs.ring(FileLogs::finished).capacity() : 500;
}

// --- the flow view and the trees ---

FlowModel* EngineBackend::flowModel() {
  VandrelEngine* engine = loadedEngine();
  return engine ? &engine->services().flowModel : nullptr;
}

RootSettings* EngineBackend::rootSettings() {
  VandrelEngine* engine = loadedEngine();
  return engine ? &engine->services().settingsFile.draft() : nullptr;
}

SettingsFile* EngineBackend::settingsFile() {
  VandrelEngine* engine = loadedEngine();
  return engine ? &engine->services().settingsFile : nullptr;
}

QString EngineBackend::flowsFolder() {
  VandrelEngine* engine = loadedEngine();
  return engine ? engine->paths().flowsFolder : QString();
}

QString EngineBackend::supportInfo(const std::stop_token& stop) {
  VandrelEngine* engine = loadedEngine();
  return engine ? engine->supportInfo(true, stop) : QString();
}

QString EngineBackend::programFailFolder() {
  VandrelEngine* engine = loadedEngine();
  return engine ? engine->paths().failFolder : QString();
}

QString EngineBackend::userIconsFolder() {
  VandrelEngine* engine = loadedEngine();
  return engine ? engine->paths().userIconsFolder : QString();
}

QString EngineBackend::projectsFile() {
  VandrelEngine* engine = loadedEngine();
  return engine ? platform::joinPath(engine->paths().programFolder, QStringLiteral("Projects.XML")) : QString();
}

std::shared_ptr<const PitstopResources> EngineBackend::pitstopResources() {
  VandrelEngine* engine = loadedEngine();
  // ProgramEngine fills this in during loading, before the load reports success. The shared
  // pointer keeps the resources alive for a caller that outlasts the engine.
  return engine ? engine->sharedServices()->pitstop : nullptr;
}

// Queues one message per recipient and then sends with a single call. The missing client is
// checked first, so nothing is queued when this throws.
void EngineBackend::sendTestSms(const QStringList& recipients, const QString& text, const std::stop_token& cancel) {
  VandrelEngine* engine = loadedEngine();
  QuorvaneClient* client = engine ? engine->quorvane() : nullptr;
  if (!client) throwW("The SMS gateway is not available");
  for (const QString& recipient : recipients) client->sms().queueSMS({text, recipient});
  client->sms().sendSMS(true, cancel);
}

int EngineBackend::sendQueuedSms(const std::stop_token& cancel) {
  VandrelEngine* engine = loadedEngine();
  QuorvaneClient* client = engine ? engine->quorvane() : nullptr;
  if (!client) throwW("The SMS gateway is not available");
  return client->sms().sendSMS(true, cancel);
}

std::shared_ptr<MailEnvironment> EngineBackend::mailEnvironment() {
  VandrelEngine* engine = loadedEngine();
  if (!engine) return {};
  // Builds a new environment on each call from the engine's profile, switches and shared services,
  // so the caller owns its object and should ask again rather than keep an old one.
  return std::make_shared<MailEnvironment>(
      mailEnvironmentFor(engine->profile(), engine->switches(), engine->sharedServices()));
}

std::shared_ptr<AlertSoundPlayer> EngineBackend::soundPlayer() {
  VandrelEngine* engine = loadedEngine();
  return engine ? engine->soundPlayer() : nullptr;
}

QuorvaneConnectReport EngineBackend::connectQuorvane(const std::stop_token& cancel) {
  VandrelEngine* engine = loadedEngine();
  return engine ? engine->connectQuorvane(cancel) : QuorvaneConnectReport{};
}

void EngineBackend::refreshQuorvaneEndpoint() {
  VandrelEngine* engine = loadedEngine();
  if (!engine) return;
  // The account typed on the page is what the client is to follow.
  engine->services().settingsFile.commitSettings();
  engine->refreshQuorvaneEndpoint();
}

void EngineBackend::commitSettings() {
  if (VandrelEngine* engine = loadedEngine()) engine->services().settingsFile.commitSettings();
}

void EngineBackend::applySettings() {
  VandrelEngine* engine = loadedEngine();
  if (!engine) return;
  // The commit must precede applySettings(), as in refreshQuorvaneEndpoint(), or the engine would
  // be told to apply settings before the pending ones are committed.
  engine->services().settingsFile.commitSettings();
  engine->applySettings();
}

std::shared_ptr<CPhotoShop> EngineBackend::photoshopWorker() {
  VandrelEngine* engine = loadedEngine();
  if (!engine || !engine->scheduler()) return nullptr;
  // The slot's workers are held by a base type, so the cast picks the first that really is a
  // CPhotoShop and passes over others. The returned shared pointer keeps that worker alive while
  // the caller uses it.
  for (const auto& worker : engine->scheduler()->workers().workers(WorkerSlot::photoShop)) {
    if (auto photoshop = std::dynamic_pointer_cast<CPhotoShop>(worker)) return photoshop;
  }
  return nullptr;
}

}  // namespace program
