// A file in work: one record per file that a hot folder handed to the system,
// from intake until it leaves. The active-files list (ActiveFiles.h) owns the
// records; a FoundFile owns the record made from it in mirror folders.
//
// `state()` says which worker queue holds the file; it is read and changed
// only under the active-files lock (setState keeps the list's per-state index
// current). The template and the action index decide the file's current
// action, and with it its priority in the job pickers: they change only
// through their setters, which keep the list's index current. The other
// fields belong to whichever worker holds the file. What other threads (the
// window above all) read is published as an immutable record
// (model/files/FileStatus.h): the setters of the state, the action, the timer and
// the message publish it; code that changes another field the record holds
// (the wait type, the names) calls publishStatus itself.
#pragma once

#include "app/Guid.h"
#include "model/files/FileHash.h"
#include "model/files/FilePath.h"
#include "model/files/FileStatus.h"
#include "model/files/FileText.h"
#include "model/files/InPlaceIdentity.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class CWException;

class ActionGroup;
class ActionNodeBase;
class ActiveFiles;
class FlowNode;
class FolderNode;
class ProjectType;
class serverFolderType;
class templateType;
class File;
struct WaitFile;
template <class T>
class lockedPtrList;

// The states of a file in work: the queue it is in.
enum FileState : int {
  fileReady = 0,              // CPerformAction queue
  fileProcessing = 1,
  fileCalculatingHash = 2,    // CCalcHashThread queue
  fileUploading = 3,
  fileDownloading = 4,
  fileDownloadInterrupted = 5,
  filePackageReady = 6,       // to be reported to Quorvane
  fileWaiting = 7,            // see FileWaitType
  fileUploadQueue = 8,
  fileAwaitingReceipt = 9,
  fileRetryWait = 10,
  fileConvertQueue = 11,
  fileConverting = 12,
  fileInDesignQueue = 13,
  fileInDesignProcessing = 14,
  filePhotoshopQueue = 15,
  filePhotoshopProcessing = 16,
  filePitstopQueue = 17,
  filePitstopProcessing = 18,
  fileSendMailQueue = 19,
  fileSendingMail = 20,
  fileStateCount = 21,
};

// The states in which a worker has the file in hand (the hash thread keeps
// state 2 while it reads): such a file must not leave the list under it.
constexpr bool fileHeldByWorker(int state) {
  switch (state) {
    case fileProcessing:
    case fileCalculatingHash:
    case fileUploading:
    case fileDownloading:
    case fileConverting:
    case fileInDesignProcessing:
    case filePhotoshopProcessing:
    case filePitstopProcessing:
    case fileSendingMail:
      return true;
    default:
      return false;
  }
}

// Why a file in state 7 waits.
enum FileWaitType : int {
  waitNone = 0,
  waitTimed = 1,                // indefinite when no activation tick is set
  waitSimilarUploadTimedOut = 2,
  waitSimilarUpload = 3,
  waitUploadConfirmation = 4,
  waitProjectCode = 5,
  waitRenameRuleData = 6,
  waitInternalStatus = 7,
  waitRemainingPages = 8,
  waitOwnText = 9,
  waitCustomProject = 10,
};

// Import types that go to their own worker (the convert types that do are
// in ConvertType.h).
enum : int {
  importInDesignDocument = 3,
  importInDesignLanguageId = 7,
};

// The head of a monitor-list item (a waiting file's).
struct MonitorItemHead {
  explicit MonitorItemHead(int type) : type(type) {}
  int type;
  bool rowCurrent = true;  // the row's texts are current
  const QString* groupKey = nullptr;
};

// What only some files carry (Quorvane packages, posts and status changes,
// uploads and downloads, distribution, mail, failed files' fail folders,
// single workers' marks): made on the first write of one of them, it hangs
// from the file's failure part (FileFailure below).
struct FileExtras {
  QString projectGroupCode;
  QString uploadName;
  // The folder a distribution sent the file to (list texts); empty: none.
  QString alternativeTargetPath;
  // The folder the queued upload (kinds 1 and 2) delivers to: the action's
  // destination, or the folder a distribution chose. Set when the upload is
  // queued; null: the action's destination.
  FolderNode* uploadTarget = nullptr;
  QString packageName;
  QString uploadStatus;
  QByteArray statusCodeChange;  // one byte per action; empty: none
  QByteArray postData;          // empty: none
  std::vector<QString> replacements;
  CGuid waitGuid;
  // Set with projectGroupCode: the group's server folder.
  serverFolderType* projectGroup = nullptr;
  // The node whose fail folder a failed file goes to (File::chooseFailNode).
  FlowNode* failNode = nullptr;
  // The entry of a waiting-file list that stands for the file; null: none.
  WaitFile* waitFile = nullptr;
  std::uint64_t resumeOffset = 0;
  // A file of an in-place hot folder: what its name held when it was taken in.
  InPlaceIdentity inPlace;
  // The list of interrupted transfers that holds the file (FlowModel::resumeFiles); null: none.
  lockedPtrList<File>* resumeList = nullptr;
  std::uint32_t postDataLength = 0;
  // Working marks of single workers, 0 at creation.
  int convertCounter = 0;
  bool statusPackage = false;
  bool emailSent = false;
  bool metaPosted = false;
  bool xmlLogged = false;
  bool addProjectFlag = false;
  bool compareVersionFlag = false;
};

// What a file that fails or waits with a reason carries: its text, for a
// retry the count and the first failure's time, and the actions done out of
// order (a failure switches the file to an action not yet done, and every
// retry marks them). A file held for its retry needs these and none of the
// extras, so they are the first part a file makes (80 bytes with the link
// to the extras, against the extras' 296), and the extras hang from it: a
// file pays one pointer for both until one of them is written, a held file
// 96 bytes.
struct FileFailure {
  FileFailure() = default;
  ~FileFailure() { delete extras.load(std::memory_order_acquire); }
  FileFailure(const FileFailure&) = delete;
  FileFailure& operator=(const FileFailure&) = delete;

  // Empty until the file fails or waits with a reason; at most 1,024
  // characters (File::setText).
  QString message;
  // One byte per action, 1 done; empty: all before the action index done.
  QByteArray actionsDone;
  SystemTime firstFailure;
  std::uint32_t retryCount = 0;
  // Made on the first write of an extra (File::editExtras); published with
  // release once made, so a reader on another thread sees it whole.
  std::atomic<FileExtras*> extras{nullptr};
};

class File {
  // First: bytesDone below refers into it. Null where nothing reads the
  // records (the service): such a file publishes nothing.
  const std::shared_ptr<PublishedFile> published_;

 public:
  static constexpr std::uint64_t noActivation = FileStatus::noActivation;
  static constexpr qsizetype maxMessage = 1024;

  File();
  // Posts the removal of its monitor row (GUI code 7, by id) when it has one.
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // --- what other threads read ---
  FileId id() const { return id_; }
  // The published side, which the window's rows share; null when the
  // process reads no records (GuiChannel::readsFileRecords at the file's making).
  const std::shared_ptr<PublishedFile>& published() const { return published_; }
  // The last record published; only where records are read.
  std::shared_ptr<const FileStatus> status() const { return published_->status(); }
  // Publishes a new record of the file's fields; under the active-files lock
  // while the file is on the list. Nothing where records are not read.
  void publishStatus();

  // --- state (under the active-files lock) ---
  int state() const { return state_; }
  void setState(int state);
  // The list that owns the record, or null.
  ActiveFiles* list() const { return list_; }

  // --- actions ---
  // The template that recognised the file; null: a failed file.
  templateType* fileTemplate() const { return fileTemplate_; }
  // The index of the current action in the template's action list.
  int actionIndex() const { return actionIndex_; }
  // These two take the active-files lock while the file is on a list (the
  // list orders its files by their current action): never call them while
  // holding a lock that comes after it (log, list or CSave lock).
  void setFileTemplate(templateType* fileTemplate);
  void setActionIndex(int actionIndex);
  // The template's action at actionIndex; null without template or past the end.
  ActionNodeBase* getCurrentAction() const;
  // Number of actions of the template; 0 without template.
  int actionCount() const;
  // Sets the state for the current action and wakes the worker that serves it
  // (under the active-files lock).
  void queueForWorker();

  // --- timers (64-bit ticks) ---
  std::uint64_t activationTick() const { return activationTick_; }
  // Sets the wait type and the activation tick `delayMs` from now; the caller
  // sets the state (7, or 10 for a retry).
  void setTimer(std::uint64_t delayMs, bool restart, int waitType);
  // Restores an activation tick as it was (noActivation = none).
  void setActivationTick(std::uint64_t tick);
  // Whole seconds from now until the activation; 0 when none or already due
  // (secondsToActivation of FileStatus.h).
  std::uint32_t secondsToActivation() const;
  // A timed file whose time has come leaves the timer queue.
  void activateFromTimer();

  // --- messages ---
  // Copies at most 1,024 characters into the failure part's `message` and publishes
  // it (taking the active-files lock while the file is on the list); with
  // `detach` the file first loses its template (a failed file) and its
  // failure is attributed.
  void setText(const QString& text, bool detach);
  // setText with a failure's text, naming the other file or folder it is
  // about (CWException::textAbout).
  void setFailure(const CWException& failure, bool detach);
  template <class... Args>
  void logError(bool detach, const char* format, const Args&... args);
  // The failure part's `message` with double quotes as single quotes and controls as blanks.
  void sanitizeMessage();

  // Replaces %WW, the date conversions (with `formatDate`) and the $ variables;
  // with `escape` the values are escaped for a regular expression.
  QString expandVariables(const QString& text, bool formatDate, bool escape) const;

  // --- comparisons ---
  bool matchesUpload(const File& other) const;
  bool isSameUpload(const File& other, int keyKind, bool sameTemplate) const;
  bool hasActionsLeft() const;

  // --- files.xml (model/settings/FilesXml.h) ---
  // True when the file is to be written (not downloading, an action left).
  bool isWritable() const;

  // The rarely used fields: extras() reads them (empty ones while the file
  // has none), editExtras() makes them on the first write (and the failure
  // part they hang from). The part is made once and lives as long as the
  // file; like the plain fields below, it belongs to the worker that holds
  // the file.
  const FileExtras& extras() const;
  FileExtras& editExtras();
  // The failure part (message, retries), read and made the same way.
  const FileFailure& failure() const;
  FileFailure& editFailure();

  // Ordered by size so that the record carries no padding. The texts give
  // back spare room and keep buffers they share (FileText); the two paths
  // keep their folder and name apart (FilePath).
  FileText name;
  FileText folder;  // ends with a separator
  FileText projectCode;
  FileText itemCode;
  FileText guid;
  FilePath tempName;
  FilePath failFile;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970
  ProjectType* project;  // never null: a placeholder when there is no project
  FolderNode* hotFolder = nullptr;
  // Written by the worker that moves the file, read by the views.
  std::atomic<std::uint64_t>& bytesDone = published_ ? published_->bytesDone : ownBytesDone_;
  std::uint64_t waitStart = 0;
  SystemTime created;
  int waitType = waitNone;
  int itemCodeStart = 0;
  int itemCodeEnd = 0;
  std::uint32_t crc32 = 0;
  std::int16_t icon = 0;
  std::int16_t hashFinishedType = 0;  // a state
  std::int16_t uploadKind = 0;
  FileHash hash;  // 32 hexadecimal digits as 16 bytes; empty until hashed
  bool mayTryOtherAction = true;
  bool activated = false;
  bool movedToFail = false;
  bool timerActivated = false;
  // The copy in work is known to have no AppleDouble companion: intake gave
  // it none and no action but a move or copy into a folder has run on it
  // since. False: the delivery looks for one.
  bool noCompanionInWork = false;
  // Set when the window may show the file (intake after its code 4, the
  // monitor when it lists the files in work); read by the destructor, which
  // posts the removal of the row only then.
  std::atomic<bool> hasRow = false;
  std::atomic<bool> abort{false};  // set when a newer file replaces this one while a worker holds it

 private:
  friend class ActionGroup;
  friend class ActiveFiles;
  // The links of the list's action group that holds the file (ActionGroup.h).
  struct GroupLinks {
    File* left = nullptr;
    File* right = nullptr;
  };

  explicit File(FileId id);
  void chooseFailNode();
  // publishStatus, under the active-files lock while the file is on the list.
  void publishUnderListLock();
  void setCurrentAction(templateType* fileTemplate, int actionIndex);

  templateType* fileTemplate_ = nullptr;
  const FileId id_;
  // The progress while the file publishes nothing.
  std::atomic<std::uint64_t> ownBytesDone_{0};
  std::uint64_t activationTick_ = noActivation;
  ActiveFiles* list_ = nullptr;
  std::uint64_t listSequence_ = 0;  // order on the list
  // Published with release once made, so a reader on another thread sees it whole.
  std::atomic<FileFailure*> failure_{nullptr};
  GroupLinks groupLinks_;
  int state_ = fileReady;
  int actionIndex_ = 0;
};

// The picture of a file's type in the diagram's picture table, by the text
// after the name's last "." (any case): 27 "pdf" to 48 "csv"; anything else,
// and a name without ".", 49. Files in work keep it; the diagram's template
// boxes and the activation tree show it.
inline constexpr int firstFileTypeImage = 27, otherFileTypeImage = 49;
int fileTypeIconIndex(const QString& name);

#include "platform/Format.h"

template <class... Args>
void File::logError(bool detach, const char* format, const Args&... args) {
  setText(platform::formatText(format, args...).left(10'000), detach);
}
