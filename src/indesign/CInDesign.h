// The InDesign worker: the program's one connection to InDesign and the
// documents it keeps open:
// the application (the stand-in process of InDesignProcess.h) started and
// connected on demand, ended by its child id and started again after a hang
// or a crash; the documents by path with their idle and memory limits; the
// InDesign settings, the PDF presets and the program's fonts folder, where
// missing fonts of documents are copied from the font library.
//
// Every InDesign call is made on the worker's thread, or, while the thread
// does not run, on the thread that owns the object. Requests of other
// threads (change requests) are queued and served by the thread before
// anything else. `documentsLock` guards `documents` (its search, append,
// removal and walks); `requestsLock` guards the request queue.
#pragma once

#include "convert/image/PixelBudget.h"
#include "indesign/CFontList.h"
#include "app/SharedSnapshot.h"
#include "indesign/CInDesignDoc.h"
#include "indesign/InDesignError.h"
#include "indesign/InDesignProcess.h"
#include "indesign/InDesignSettings.h"
#include "engine/CVandrelThread.h"
#include "platform/Event.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct EngineServices;
class File;

struct InDesignEnvironment {
  std::shared_ptr<EngineServices> services;  // the finished-file log; none in unit tests
  indesign::InDesignLaunch launch;  // program, socket folder, time limits
  QString programFontsFolder;       // ends with a separator; given to InDesign as its fonts folder
  std::shared_ptr<CFontList> fontList;
  std::uint32_t waitTimeoutMs = 60'000;  // the worker's wait between idle checks
  // The project look-up of the idle check; empty: every project exists.
  std::function<bool(const QString&)> projectExists;
  // The import documents' namespace (Quorvane's, a setting of the deployment).
  QString importNamespace;
  // The InDesign temp folder, emptied before each import; empty: none.
  QString tempFolder;
  // The program's memory budget for pictures, shared with the conversion
  // worker (the preview's rotation decodes a JPEG); none in unit tests.
  std::shared_ptr<image::PixelBudget> pixelBudget;
};

// Work another thread hands the worker (a change request). `done` is set on
// every outcome; a failure leaves its text in `errorText`.
struct InDesignRequest {
  std::function<void(CInDesign&)> work;
  platform::Event done{true, false};
  QString errorText;
};

// Fonts copied for documents more than `maxAgeDays` whole days ago (by their
// modification time: the copy's time) are deleted, each logged.
void deleteOldFonts(const QString& folder, int maxAgeDays = 60);

class CInDesign : public CVandrelThread {
 public:
  // Makes the program's fonts folder and deletes its old fonts. Create with
  // std::make_shared (a worker).
  explicit CInDesign(InDesignEnvironment environment);
  // Closes the documents; the application process ends with the object.
  ~CInDesign() override;

  // Queues `request`, wakes the worker and waits for it at most `timeoutMs`
  // (the original waited without a bound); false when it was not served in time.
  bool handleRequest(const std::shared_ptr<InDesignRequest>& request, std::uint32_t timeoutMs);
  // Asks the worker to close InDesign, empty the program's fonts folder and
  // connect again (the font import's request when it cannot replace a font).
  void wakeForRestart() { restartEvent_.set(); }
  // The project list was loaded again.
  void projectsLoaded() { projectsEvent_.set(); }
  // Deletes the plain files of the InDesign temp folder (none when `folder`
  // is empty); failures are ignored.
  static void clearTempFolder(const QString& folder);

  // Starts and connects when not connected. Throws CWException (fail-now flag)
  // "Could not init InDesign %x" when no connection can be made.
  void CreateInstance();
  // Closes every document (last first) and drops the connection; the
  // application keeps running.
  void Close();
  // The names of InDesign's PDF export presets: connects when not connected
  // and, then, drops the connection again. Throws as CreateInstance does.
  QStringList getPdfPresets();
  // Closes, ends the application process by its id, connects again.
  void restartApp() override;
  // From another thread (a cancelled test): kills the application's process
  // at once, and every one started after, so the call waiting on it fails
  // as a lost connection. A start under way ends within its own time limit.
  void endProcess();
  // After an InDesign error: a lost connection (a call over its time limit,
  // an application that went away) ends the process so the next call starts
  // a new one. True when it did.
  bool recoverFrom(const indesign::InDesignError& error);

  // Drops project codes `projectExists` does not know and closes documents
  // idle longer than the idle limit or used by no project.
  void CloseIdleDocs(const std::function<bool(const QString&)>& projectExists);
  // Closes the least recently used open documents while the application
  // uses more memory than the limits allow.
  void CheckResourceUse();
  // The document for `path` (created on first use); opened when `open` is set.
  CInDesignDoc* getDocument(const QString& path, const QString& fileName, const QString& projectCode, bool open);
  // Removes and destroys a document (which closes it).
  void deleteDocument(CInDesignDoc* document);

  bool isLanguageId(const QString& text) const { return settings()->isLanguageId(text); }
  const indesign::IdApplication& application() const;
  const QString& programFontsFolder() const { return environment_.programFontsFolder; }
  CFontList* fontList() const { return environment_.fontList.get(); }
  pid_t processId() const;
  const InDesignEnvironment& environment() const { return environment_; }

  // The InDesign settings of the root: a record swapped whole when the
  // settings are applied, taken once where a job reads them.
  std::shared_ptr<const InDesignSettings> settings() const { return settings_.load(); }
  void setSettings(InDesignSettings settings) {
    settings_.store(std::make_shared<const InDesignSettings>(std::move(settings)));
  }
  // A copy of the record, changed by `edit`, takes its place.
  void editSettings(const std::function<void(InDesignSettings&)>& edit) {
    InDesignSettings next = *settings();
    edit(next);
    setSettings(std::move(next));
  }
  SharedSnapshot<InDesignSettings> settings_{std::make_shared<const InDesignSettings>()};
  QStringList presetNames;
  int smallestPresetIndex = 1;
  std::uint32_t startResult = 0;

  mutable std::recursive_mutex documentsLock;  // guards documents
  std::vector<std::unique_ptr<CInDesignDoc>> documents;

 protected:
  void go() override;

 private:
  void connect();
  void serveRequests();
  // Takes the files of the InDesign queue while no request waits.
  void processQueuedFiles();
  // Opens the documents a request asked for (each at most once per walk);
  // one that cannot be opened is dropped.
  void openWaitingDocuments();
  void processFile(File& file);
  bool requestsWaiting();
  void emptyProgramFontsFolder();
  void prepareApplication();

  InDesignEnvironment environment_;
  // Drops the process (which ends it) under processLock_.
  void dropProcess();

  // Set and dropped by the worker's thread under processLock_, which
  // endProcess takes to reach it from another.
  std::mutex processLock_;
  std::unique_ptr<indesign::InDesignProcess> process_;
  bool endRequested_ = false;  // under processLock_
  // The process's id for other threads; -1 without one.
  std::atomic<pid_t> processId_{-1};
  std::optional<indesign::IdApplication> application_;
  platform::Event projectsEvent_;
  platform::Event restartEvent_;
  std::mutex requestsLock_;  // guards requests_
  std::deque<std::shared_ptr<InDesignRequest>> requests_;
};
