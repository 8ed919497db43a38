// A hot folder: a local folder, a folder on a mounted network drive or a
// folder on an FTP server. The folder list of the model owns every folder;
// flows refer to it (a folder may stand in several flows, with a position per
// flow). Its children are its template nodes (it owns them): a folder with
// at least one is a source folder. It also owns its virtual actions (links to
// other folders), its monitor files and the root of its sub folder tree.
//
// Threads: folders are changed on the main thread while processing is
// stopped. While it runs, workers, the target-folder monitor and intake
// share the run-time state: the counters and the error kind are atomic, the
// error text is guarded by the folder's error lock and the monitor files by
// its monitor lock (both leaf locks: nothing else is taken under them but the
// log lock).
#pragma once

#include "model/flow/FolderAlert.h"
#include "model/flow/FlowNode.h"
#include "model/xml/ProxyType.h"
#include "model/flow/Statistics.h"
#include "model/scan/FolderSettings.h"
#include "model/scan/SubFolder.h"
#include "model/scan/SubFolderOwner.h"
#include "model/xml/XmlAttributes.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class virtualAction;
class templateType;

// A file that must reach the destinations of the folder's need-file links.
struct monitorFile {
  QString name;  // without extension
  std::array<bool, 32> seen{};  // per virtual action of the folder
  std::uint64_t tick = 0;
};

// The folder's position in a flow other than the one its own flowx/flowy serve.
struct FlowPoint {
  FlowGroup* flow = nullptr;
  int x = 0;
  int y = 0;
};

class FolderNode : public FlowNode, public SubFolderOwner {
 public:
  static constexpr std::size_t maxVirtualActions = 32;
  static constexpr qsizetype maxErrorText = 3000;
  // A damaged file cannot make the reader allocate without bound.
  static constexpr int maxFlowPoints = 10000;

  FolderNode();
  ~FolderNode() override;

  // A copy of the folder's settings (description, icon and position included),
  // without its lists, templates and run-time state.
  std::unique_ptr<FolderNode> copySettings() const;

  bool isSourceFolder() const { return hasChildren(); }
  bool isFtp() const override { return settings.ftpServer; }
  // The path that identifies the folder: the FTP folder path for FTP folders.
  const QString& path() const override { return isFtp() ? settings.ftpfolder : name; }
  const FolderSettings& folderSettings() const override { return settings; }
  QString description() const override { return settings.description.isEmpty() ? name : settings.description; }

  NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const override;
  QString getInfoText() const override;
  // The countdown to the next mail check: "%lu:%lu" (minutes, seconds), or
  // "Checking mail now" once it is due.
  QString getNextCheckText() const;
  // The folder's options, its mail fetch and synchronize folders, its links.
  void check(CErrorCheck& check) override;

  // Raises the role level (never lowers it); a flow given becomes the flow link.
  void setStatusLevel(int level, FlowGroup* flow);
  // The separator of the folder's path: "\" only for FTP paths holding one.
  void updateSeparator();

  // True when the two folders are on one server (and, unless serverOnly, are the same folder).
  bool isSameRemoteServer(const FolderNode& other, bool serverOnly) const;
  // The folder's point in `currentFlow`, appended when missing, set to flowx/flowy.
  FlowPoint& getFlowPoint(FlowGroup* currentFlow);
  bool hasTempRoom(std::uint64_t bytesInTemp) const { return settings.maxtempsize == 0 || bytesInTemp < settings.maxtempsize; }

  // Monitor files of the need-file links.
  void replaceMonitorFile(const QString& fileFolder, const QString& fileName);
  bool removeMonitorFile(const QString& fileFolder, const QString& fileName);
  // Takes a link out of the folder's list without deleting it.
  std::unique_ptr<virtualAction> removeLink(virtualAction* link);
  virtualAction& addVirtualAction(std::unique_ptr<virtualAction> link);
  const std::vector<std::unique_ptr<virtualAction>>& virtualActions() const { return virtualActions_; }
  // Deletes the links drawn in `flow` (every link when flow is null).
  void deleteVirtualActions(const FlowGroup* flow);

  // The folder error: passed on to the error receiver when one is set (the
  // clear too). Its begin resets the alerts; every call raises them (each
  // alert decides whether it is due), and its end clears them and
  // recomputes the flow's alert flag. With a window, each call posts the
  // start (code 10) or, at the end, the stop (code 12) of the box's alert.
  void setFolderError(const QString& text, int errorType, FlowNode* concerning);
  void setFolderError(const QString& text, int errorType) override { setFolderError(text, errorType, nullptr); }
  void clearFolderError() override;
  int folderErrorType() const override { return errorType; }
  // The monitoring check of the target-folder monitor; returns the problems found.
  int checkMonitorAlertFiles();
  // Records a file processed from this folder (the tooltip shows the last five).
  void addLastFile(const QString& fileName);

  // --- scanning (FolderNodeScan.cpp) ---
  // One scan: the priority sub folders first, then the tree from the root.
  void process(const ScanHooks& hooks);
  // Asks for a scan soon, of `sub` first when given (any thread).
  void pollNow(subFolderType* sub = nullptr);
  // Whether a walk of the tree may go on reading `sub`: not once processing
  // stops (`running` false), nor while a priority sub folder elsewhere
  // waits. `underPriority` tells that `sub` is or lies below one of them.
  // `workerFolder` is the folder the download worker that walks this tree
  // serves now (null for a walk of no download worker): another folder there
  // means the worker was asked to serve a priority folder of that one, and
  // the walk ends.
  bool continueReading(const subFolderType& sub, bool running, bool& underPriority,
                       const SubFolderOwner* workerFolder = nullptr) const override;
  // No priority sub folder waits.
  bool noPriorityFolders() const override;
  // The walk reads `sub` now: should a priority folder cut it short, the
  // next walk goes on there instead of starting at the root.
  void setResumeFolder(subFolderType* sub) override;
  void forgetSubFolders(const std::function<bool(const subFolderType*)>& removed) override;
  // Wakes the scanner of local folders; installed by the folder monitor.
  static void setLocalPollWake(std::function<void()> wake);
  // Wakes the download worker of a folder that has one (`downloadThread`
  // not -1); installed by the download workers.
  static void setRemotePollWake(std::function<void(FolderNode&)> wake);
  // The sub folder of this tree that stands for `directory` (a path inside
  // this folder); created when missing and `create` is set; null otherwise.
  subFolderType* findTargetFolder(const QString& directory, bool create);

  // --- the sub folder tree (FolderNodeTree.cpp) ---
  // Guards the structure of the sub folder tree: sub folders and entries are
  // removed (and download workers claim entries) only under it.
  std::recursive_mutex& treeLock() const override { return treeLock_; }
  subFolderType& treeRoot() override { return rootSubFolder; }
  const subFolderType& treeRoot() const override { return rootSubFolder; }
  // The hot folder whose tree holds this folder's directory too: the
  // outermost other folder on the same storage (local, or the same FTP
  // server and account) that mirrors, reads its sub folders and lies above
  // this one. Null when this folder lies inside none.
  FolderNode* enclosingFolder() const override;
  std::vector<SubFolderOwner*> synchronizedFolders() const override;
  void directoryMoved(const QString& oldFolder, const QString& newFolder) override;
  LoggedOnce* rejectedFilesLogged() const override;
  FolderDatabaseState* folderDatabases() const override;
  int matchingTemplate(const QString& name) const override;

  FolderSettings settings;
  // In kind order: e-mail, SMS, sound, URL call.
  std::array<folderAlertStruct, 4> alerts;

  // Run-time state.
  // Set by the worker that scans the folder once its first pass completed;
  // read by the window's tooltip.
  std::atomic<bool> scanned{false};
  // The tick of the next poll of the worker that scans the folder (the local
  // folder monitor or its download worker); 0 until one is planned.
  std::atomic<std::uint64_t> nextPollTick{0};
  // The tick of the next mail check that the folder's mail fetch worker
  // keeps (it plans each check from the start of the one before); 0 until
  // it planned one.
  std::atomic<std::uint64_t> nextMailCheckTick{0};
  int downloadThread = -1;
  int id = 0;
  int inUse = 0;
  int roleLevel = 0;
  bool pureSource = false;
  FlowGroup* flowLink = nullptr;
  // The model whose folder list holds the folder (its two placeholder
  // folders too); null while no list does.
  FlowModel* listModel = nullptr;
  QString monitorPattern;
  // Files taken in from the folder since processing started.
  std::atomic<int> filesPassed{0};
  std::atomic<int> filesThisScan{0};  // counted by every worker that takes files from the folder
  std::atomic<int> filesShown{0};
  std::atomic<int> errorType{0};
  // The folder's error message (empty without an error).
  QString errorText() const;
  std::atomic<std::uint64_t> errorStartTick{0};
  // Seconds since 1970 of the last clean-up pass begun on the FTP folder:
  // the once-a-day rule holds across passes.
  std::atomic<qint64> ftpCleanUpLastRun{0};
  FolderNode* errorReceiver = nullptr;
  statsType stats;                 // the files read from the folder

  std::vector<FlowPoint> flowPoints;
  // Under monitorLock().
  std::vector<monitorFile> monitorFiles;
  std::mutex& monitorLock() const { return monitorLock_; }
  std::vector<FolderNode*> virtualSources;
  std::vector<FolderNode*> synchronizeFolders;
  subFolderType rootSubFolder{this};
  // Sub folders to scan before the others; changed under rootSubFolder.lock().
  std::vector<subFolderType*> priorityFolders;
  // Where the next walk goes on (null: at the root); under rootSubFolder.lock().
  subFolderType* resumeFolder = nullptr;
  // A Convert action of type "ZIP files or folders" reads this folder.
  bool feedsZip = false;
  // Work of the scan on the files in work: the zip jobs of sub folders it
  // removed, the new place of files from a directory it saw moved. It takes
  // the lock of the files in work, which is taken before the folder's locks
  // elsewhere (the settings save), so it runs only once the scan has left
  // the tree.
  void queueAfterScan(std::vector<std::function<void()>> jobs) override;
  void runAfterScan();
  // A distribution's sub folder node: the folder of the model it was made
  // below (the diagram shows that one); null for the model's own folders.
  const FolderNode* copiedFrom = nullptr;

 private:
  // The tooltip's line on the scanning of a source folder while processing runs.
  QString pollStateText() const;
  std::mutex afterScanLock_;
  std::vector<std::function<void()>> afterScan_;  // under afterScanLock_
  mutable std::recursive_mutex treeLock_;
  mutable std::mutex monitorLock_;
  mutable std::mutex errorLock_;
  QString errorText_;  // under errorLock_
  std::array<QString, 5> lastFiles_;
  std::size_t lastFileCount_ = 0;
  std::vector<std::unique_ptr<virtualAction>> virtualActions_;
};

// The hot folder whose tree holds `sub`; null for a tree of no folder.
inline FolderNode* owningFolder(const subFolderType& sub) { return static_cast<FolderNode*>(sub.owner); }
