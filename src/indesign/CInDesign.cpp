/*
 * Runs the worker loop that keeps one InDesign process connected and does the work that needs it.
 * A wake connects if necessary, serves queued requests, opens waiting documents and then takes
 * queue files one by one; a timeout or a reloaded project list leads to the idle check. Process,
 * connection and document list are separate states: Close() gives up the last two, dropProcess()
 * ends the first. documentsLock has to be recursive, since opening a document can close others on
 * the same thread.
 */
#include "indesign/CInDesign.h"

#include "actions/AConvert.h"
#include "actions/import/AImport.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/CConvert.h"
#include "convert/QueuedFiles.h"
#include "engine/EngineServices.h"
#include "engine/processing/LogFinishedFile.h"
#include "engine/socket/StatusText.h"
#include "indesign/InDesignImport.h"
#include "indesign/InDesignPdfExport.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>

using namespace indesign;

// daysTo counts calendar days, not spans of 24 hours: with the default of 60, a font modified 60
// days ago stays and one of 61 days goes. The folder must not be empty, as QDir takes an empty
// path for the current directory.
void deleteOldFonts(const QString& folder, int maxAgeDays) {
  const QDateTime now = QDateTime::currentDateTime();
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    if (file.lastModified().daysTo(now) <= maxAgeDays) continue;
    debugLog("deleting font %s", file.filePath());
    QFile::remove(file.filePath());
  }
}

CInDesign::CInDesign(InDesignEnvironment environment)
    : CVandrelThread(QStringLiteral("CIndesign"), longStopTimeout), environment_(std::move(environment)) {
  if (!environment_.programFontsFolder.isEmpty()) {
    QDir().mkpath(environment_.programFontsFolder);
    deleteOldFonts(environment_.programFontsFolder);
    // InDesign reads the fonts copied for documents from this folder.
    environment_.launch.fontFolders.prepend(environment_.programFontsFolder);
  }
  if (!environment_.tempFolder.isEmpty()) QDir().mkpath(environment_.tempFolder);
}

// Member destruction alone would come too late: `documents` is declared before process_ and
// application_, so it is destroyed after them, while a closing document can still call
// recoverFrom().
CInDesign::~CInDesign() { Close(); }

void CInDesign::clearTempFolder(const QString& folder) {
  // No folder is no folder: never the current one.
  if (folder.isEmpty()) return;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) QFile::remove(file.filePath());
}

// True means served, not succeeded: errorText tells that. After a timeout the request stays queued
// and can still run, so whatever `work` refers to must live as long as the request.
bool CInDesign::handleRequest(const std::shared_ptr<InDesignRequest>& request, std::uint32_t timeoutMs) {
  {
    std::lock_guard guard(requestsLock_);
    requests_.push_back(request);
  }
  wake();
  return request->done.wait(timeoutMs);
}

void CInDesign::serveRequests() {
  for (;;) {
    std::shared_ptr<InDesignRequest> request;
    {
      std::lock_guard guard(requestsLock_);
      // After a stop the rest stays queued; go() answers it with an error once its loop has ended.
      if (requests_.empty() || stopRequested()) return;
      request = requests_.front();
      requests_.pop_front();
    }
    try {
      request->work(*this);
    } catch (const CWException& e) {
      request->errorText = e.message();
    } catch (const InDesignError& e) {
      request->errorText = QString::fromUtf8(e.what());
      recoverFrom(e);
    }
    // Set on every outcome: the requester must never wait for a request that failed.
    request->done.set();
  }
}

void CInDesign::emptyProgramFontsFolder() {
  if (environment_.programFontsFolder.isEmpty()) return;
  for (const QFileInfo& file : QDir(environment_.programFontsFolder).entryInfoList(QDir::Files | QDir::Hidden)) {
    if (!QFile::remove(file.filePath())) {
      debugLog("CInDesign::go error deleting font err %i, %s", errno, file.filePath());
    }
  }
}

// Connects, loops on events, then closes and answers what is still queued. A CWException or
// InDesignError that gets out of the loop becomes the status text and ends the run; the closing
// steps follow all the same.
void CInDesign::go() {
  const FileQueueThread marker(FileQueue::inDesign);
  try {
    signOfLife();
    CreateInstance();
    // Files queued while the worker was stopped are taken at once.
    workEvent().set();
    for (;;) {
      // The result is a position in this list: 0 stop, 1 work, 2 projects loaded, 3 restart. A
      // timeout shares the last branch with 2.
      const int woken = waitEvents({&stopEvent(), &workEvent(), &projectsEvent_, &restartEvent_},
                                   environment_.waitTimeoutMs);
      if (woken == 0) break;
      if (woken == 3) {
        // Close() leaves process_ alone, so CreateInstance() connects to the same process again if
        // there is one.
        Close();
        emptyProgramFontsFolder();
        signOfLife();
        CreateInstance();
      } else if (woken == 1) {
        signOfLife();
        CreateInstance();
        serveRequests();
        processQueuedFiles();
      } else {
        CloseIdleDocs(environment_.projectExists ? environment_.projectExists : [](const QString&) { return true; });
        watchdog();
      }
    }
  } catch (const CWException& e) {
    debugLog("InDesign error : %s", e.message());
    socketlink::setStatusText(platform::formatText("InDesign error : %s", e.message()));
  } catch (const InDesignError& e) {
    debugLog("CIndesign::go COMcrash2 %lu error %s %s %s", static_cast<unsigned long>(e.code()), e.description(),
             e.source(), hresultText(e.code()));
    socketlink::setStatusText(platform::formatText("InDesign error : %s", hresultText(e.code())));
    recoverFrom(e);
  }
  Close();
  // Requests still queued are answered: the worker that would serve them ends.
  std::lock_guard guard(requestsLock_);
  for (const auto& request : requests_) {
    request->errorText = QStringLiteral("InDesign worker stopped");
    request->done.set();
  }
  requests_.clear();
}

bool CInDesign::requestsWaiting() {
  std::lock_guard guard(requestsLock_);
  return !requests_.empty();
}

// Each turn takes at most one file and starts over, so a request waits for no more than the file
// in work.
void CInDesign::processQueuedFiles() {
  // Requests come first: one that arrives meanwhile is served before the next file.
  while (!stopRequested()) {
    if (requestsWaiting()) {
      serveRequests();
      continue;
    }
    openWaitingDocuments();
    if (requestsWaiting()) continue;
    // Without the engine's services (a worker serving requests only) no files are in work.
    if (!environment_.services) return;
    File* file = takeQueuedFile(environment_.services->flowModel.activeFiles(), fileInDesignQueue, fileInDesignProcessing);
    if (!file) return;
    processFile(*file);
    pausePoint();
  }
}

void CInDesign::openWaitingDocuments() {
  std::vector<CInDesignDoc*> waiting;
  {
    std::lock_guard guard(documentsLock);
    for (const auto& document : documents) {
      if (!document->isOpen() && document->errorText.isEmpty()) waiting.push_back(document.get());
    }
  }
  for (CInDesignDoc* document : waiting) {
    // A lost InDesign is started again by the next wake, not by this walk.
    if (requestsWaiting() || stopRequested() || !application_) return;
    std::lock_guard guard(documentsLock);
    // Opening closes others while memory runs short: each is looked for again.
    const bool present = std::any_of(documents.begin(), documents.end(), [&](const auto& entry) { return entry.get() == document; });
    // `present` has to be tested first: the pointer may belong to a document already destroyed and
    // is followed only once it is found in the list.
    if (!present || document->isOpen() || !document->errorText.isEmpty()) continue;
    try {
      document->Open();
    } catch (const CWException& e) {
      debugLog("CInDesign::go() file : %s %s %s", document->path, e.message(), document->errorText);
      deleteDocument(document);
    }
  }
}

void CInDesign::processFile(File& file) {
  // An Import of an InDesign type, else the Convert of type 13.
  auto* import = dynamic_cast<actions::AImport*>(file.getCurrentAction());
  if (import && import->importType() != importInDesignDocument && import->importType() != importInDesignLanguageId) {
    import = nullptr;
  }
  actions::AConvert* convert = import ? nullptr : queuedConvertAction(file);
  if (!import && !convert) return;
  try {
    setfile(&file, file.hotFolder);
    file.bytesDone = file.size / 10;
    if (!import) {
      indesign2PDF(*this, *convert, file);
    } else if (import->importType() == importInDesignLanguageId) {
      indesignInsertLanguageID(*this, *import, file);
    } else {
      indesignImport(*this, *import, file);
    }
    if (environment_.services) logFinishedFile(environment_.services->fileLogs, file, false);
    clearfile();
    passOnFile(file);
  } catch (const CWException& e) {
    clearfile();
    debugLog(" exception in indesign thread (%lu) %s%s error : %s %x", threadId(), file.folder, file.name, e.message(),
             traceAddress(&file));
    // With the fail-now flag the file leaves its template and the action worker
    // fails it; otherwise it is tried again later.
    handBackFailedFile(file, e);
  }
}

// The reference ends with the connection (Close(), recoverFrom(), a failed CreateInstance()), so
// fetch it anew instead of keeping it.
const IdApplication& CInDesign::application() const {
  if (!application_) throwFail("Could not init InDesign %x", hresult::unavailable);
  return *application_;
}

pid_t CInDesign::processId() const { return processId_.load(); }

// The process is started before processLock_ is taken, so a slow start does not hold up
// endProcess(). If application() throws, process_ stays set and CreateInstance() sees that there
// is a process to end.
void CInDesign::connect() {
  dropProcess();
  auto started = std::make_unique<InDesignProcess>(environment_.launch);
  {
    std::lock_guard guard(processLock_);
    process_ = std::move(started);
    processId_ = process_->pid();
    // Ended while it started: its first call fails as a lost connection.
    if (endRequested_) process_->kill();
  }
  application_ = process_->application();
}

void CInDesign::dropProcess() {
  // Must be declared before the guard: locals are destroyed in reverse order, so the lock is
  // released first and the process is ended without blocking endProcess().
  std::unique_ptr<InDesignProcess> gone;
  std::lock_guard guard(processLock_);
  gone = std::move(process_);
  processId_ = -1;
}

// process_ and application_ are left for the worker's thread, which drops them in recoverFrom()
// when its call fails.
void CInDesign::endProcess() {
  std::lock_guard guard(processLock_);
  endRequested_ = true;
  if (process_) process_->kill();
}

// Makes at most two attempts: the first uses the process at hand or starts one, the second begins
// with a new process. startResult keeps the last failure's code, 0 after success.
void CInDesign::CreateInstance() {
  if (application_) return;
  debugLog("CInDesign::CreateInstance() thread id %lu", static_cast<unsigned long>(gettid()));
  try {
    startResult = 0;
    if (!process_) {
      connect();
    } else {
      application_ = process_->application();
    }
    prepareApplication();
    return;
  } catch (const InDesignError& e) {
    startResult = e.code();
    // prepareApplication() can fail on a connection already made; if that stayed, the next call
    // would take it for ready and return at once.
    application_.reset();
  }
  // A running application that cannot be reached is ended once (by its
  // child id) and started again once.
  if (process_) {
    debugLog("CInDesign::CreateInstance indesign is running but cannot be initiated %x, trying to terminate indesign process",
             startResult);
    dropProcess();
    debugLog("CInDesign::CreateInstance indesign terminated, trying to restart indesign again");
  }
  try {
    connect();
    prepareApplication();
    startResult = 0;
  } catch (const InDesignError& e) {
    startResult = e.code();
    application_.reset();
    dropProcess();
    throwFail("Could not init InDesign %x", startResult);
  }
}

void CInDesign::prepareApplication() {
  const IdCollection<IdDocument> open = application_->documents();
  // Closed without saving and from the end, as the collection shrinks: with three open, items 3, 2
  // and 1 are closed, while counting up would find no item 3 any more.
  for (int i = open.count(); i >= 1; --i) open.item(i).close(idcode::no, {}, {}, false);
  presetNames.clear();
  smallestPresetIndex = 1;
  const IdCollection<IdPreset> presets = application_->pdfExportPresets();
  bool smallestFound = false;
  // smallestPresetIndex is the 1-based place in InDesign's collection, not in presetNames, which
  // drops repeated names. With A, A, [Smallest File Size] the index is 3 and presetNames has two
  // entries. Without a match it stays 1.
  for (int i = 1, count = presets.count(); i <= count; ++i) {
    const QString name = presets.item(i).name();
    if (!presetNames.contains(name)) presetNames.append(name);
    if (!smallestFound && name.compare(QLatin1String("[smallest file size]"), Qt::CaseInsensitive) == 0) {
      smallestPresetIndex = i;
      smallestFound = true;
    }
  }
  const IdPreferences view = application_->viewPreferences();
  view.set("ptin", 72.0);
  view.setCode("hunt", idcode::millimeters);
  view.setCode("vunt", idcode::millimeters);
  // A dialog would wait for an answer nobody gives and hold up the call that raised it.
  application_->scriptPreferences().setCode("UIAc", idcode::neverInteract);
  const IdPreferences text = application_->textExportPreferences();
  text.setCode("Tchs", idcode::unicode);
  text.setCode("Tplf", idcode::windowsPlatform);
}

void CInDesign::Close() {
  debugLog("CInDesign::Close() %lu", static_cast<unsigned long>(gettid()));
  std::lock_guard guard(documentsLock);
  while (!documents.empty()) {
    // Taken off the list before it is destroyed: its destructor may reach recoverFrom(), which
    // walks `documents` and must not meet a document half gone.
    std::unique_ptr<CInDesignDoc> last = std::move(documents.back());
    documents.pop_back();
  }
  application_.reset();
}

// Documents are closed first, while the process can still save them. With process_ dropped,
// CreateInstance() has to start a new one.
void CInDesign::restartApp() {
  Close();
  if (process_) {
    debugLog("CInDesign::restartApp indesign is running and will be terminated");
    process_->terminate();
    debugLog("CInDesign::restartApp indesign terminated, waiting for process to disappear");
    dropProcess();
  }
  CreateInstance();
}

// Other errors change nothing. After a lost connection the documents stay listed, and the next
// CreateInstance() starts the new process.
bool CInDesign::recoverFrom(const InDesignError& error) {
  if (!error.connectionLost() || !process_) return false;
  debugLog("CInDesign: InDesign lost (%x %s), ending process %i", error.code(), error.description(), int(process_->pid()));
  {
    std::lock_guard guard(documentsLock);
    for (const auto& document : documents) document->forget();
  }
  application_.reset();
  dropProcess();
  return true;
}

void CInDesign::CloseIdleDocs(const std::function<bool(const QString&)>& projectExists) {
  const std::uint64_t now = platform::tickCount();
  const std::shared_ptr<const InDesignSettings> limits = settings();
  std::lock_guard guard(documentsLock);
  // Goes from the end because deleteDocument() erases the entry; the positions still to come do
  // not move.
  for (std::size_t i = documents.size(); i-- > 0;) {
    CInDesignDoc& document = *documents[i];
    for (qsizetype code = document.projectCodes.size(); code-- > 0;) {
      if (!projectExists(document.projectCodes[code])) document.projectCodes.removeAt(code);
    }
    // Idle for exactly the limit still stays. A document without project codes goes at once,
    // however recently it was used.
    if (now - document.lastUse > limits->idleLimit || document.projectCodes.isEmpty()) {
      debugLog("CInDesign::CloseIdleDocs() closingg %s", document.path);
      deleteDocument(&document);
    }
  }
}

void CInDesign::CheckResourceUse() {
  const std::shared_ptr<const InDesignSettings> limits = settings();
  std::lock_guard guard(documentsLock);
  std::stable_sort(documents.begin(), documents.end(),
                   [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
  // Passing either limit is enough, and memory is read anew after each closing. Open() renews
  // lastUse before it calls CheckResourceUse(), so the document being opened sorts behind those
  // used earlier; not open yet, it ends the loop instead of being closed.
  while (!documents.empty() && documents.front()->isOpen() && process_) {
    const auto memory = readProcessMemory(process_->pid());
    if (!memory) return;
    if (memory->workingSet <= limits->maxMem && memory->pageFileUse <= limits->maxPage) return;
    debugLog("CInDesign::CheckResourceUse closing %s pgfault %lu mem %lu peak %lu page %lu peak %lu",
             documents.front()->path, memory->pageFaults, memory->workingSet, memory->peakWorkingSet,
             memory->pageFileUse, memory->peakPageFileUse);
    deleteDocument(documents.front().get());
  }
}

// Paths that differ only in case share one document, which gathers the codes of its projects.
// Open() runs after the lock is released; if it throws, the document stays listed with its
// errorText. The pointer is valid until the document is deleted, which the limits can cause too.
CInDesignDoc* CInDesign::getDocument(const QString& path, const QString& fileName, const QString& projectCode,
                                     bool open) {
  CInDesignDoc* found = nullptr;
  {
    std::lock_guard guard(documentsLock);
    for (auto document = documents.rbegin(); document != documents.rend() && !found; ++document) {
      if ((*document)->path.compare(path, Qt::CaseInsensitive) == 0) found = document->get();
    }
    if (!found) {
      documents.push_back(std::make_unique<CInDesignDoc>(*this, path));
      found = documents.back().get();
    }
    found->fileName = fileName;
    found->lastDispatch.clear();
    if (!projectCode.isEmpty() && !found->projectCodes.contains(projectCode, Qt::CaseInsensitive)) {
      found->projectCodes.append(projectCode);
    }
  }
  if (open) found->Open();
  return found;
}

// An unknown pointer is ignored, since only addresses are compared. `owned` outlives the guard, so
// the closing call runs without this function's lock.
void CInDesign::deleteDocument(CInDesignDoc* document) {
  std::unique_ptr<CInDesignDoc> owned;
  {
    std::lock_guard guard(documentsLock);
    const auto at = std::find_if(documents.begin(), documents.end(), [&](const auto& entry) { return entry.get() == document; });
    if (at == documents.end()) return;
    owned = std::move(*at);
    documents.erase(at);
  }
  // Destroyed outside the list: closing calls InDesign.
}

// While connected, this returns the names read at the last connect. Otherwise CreateInstance()
// reads them, and Close() then drops the connection but keeps the process for the next use.
QStringList CInDesign::getPdfPresets() {
  const bool connected = application_.has_value();
  CreateInstance();
  QStringList names = presetNames;
  if (!connected) Close();
  return names;
}
