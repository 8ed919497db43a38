// The flow model of one engine: the root node with the flows, the folder
// list, the filename template list, the list of template nodes, the Quorvane
// records, the current flow, the two static folder nodes and the files in
// work (their records point at the model's templates and folders). The
// lists own their records. The engine owns its model (EngineServices); every node of the
// tree finds it through FlowNode::flowModel. Each list has its own lock for the threads
// that read it while the main thread may change it; the tree itself is only
// changed on the main thread while processing is stopped.
#pragma once

#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowItemCodeOwner.h"
#include "model/scan/FolderDatabase.h"
#include "model/flow/FolderNode.h"
#include "model/files/LockedList.h"
#include "model/scan/LoggedOnce.h"
#include "model/files/ProcessingSettings.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/RunState.h"
#include "model/xml/SchemaCollection.h"
#include "model/flow/Statistics.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/TemplateNode.h"
#include "pdf/FontSettings.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class MetaFieldList;
class QuorvaneClient;

class FlowModel {
 public:
  FlowModel();
  ~FlowModel();
  FlowModel(const FlowModel&) = delete;
  FlowModel& operator=(const FlowModel&) = delete;

  FlowGroup& root() { return *root_; }
  const FlowGroup& root() const { return *root_; }
  std::vector<FlowGroup*> flows() const;

  // The folder that stands for "no folder" wherever a folder link is unset.
  FolderNode& noFolder() { return noFolder_; }
  // The settings new folders copy.
  FolderNode& defaultFolder() { return defaultFolder_; }
  bool isPlaceholder(const FolderNode& folder) const { return &folder == &noFolder_ || &folder == &defaultFolder_; }

  // Folder list.
  FolderNode& appendFolder(std::unique_ptr<FolderNode> folder);
  // A new folder with the default folder node's settings.
  FolderNode& newFolder(const QString& path);
  // Deletes a folder for good (the folder view's delete): it leaves every
  // flow, every link to it falls back to the no-folder node. While a hold
  // (holdFolders) is kept the folder object stays, out of the list.
  void deleteFolder(FolderNode& folder);
  // Keeps every folder object alive while the hold is kept, on any thread
  // (a save writing folder trees it named on the model's thread); folders
  // deleted meanwhile go at the next deletion or hold after the last hold
  // is let go. The model's own thread takes it.
  std::shared_ptr<const void> holdFolders();
  const std::vector<std::unique_ptr<FolderNode>>& folders() const { return folders_; }
  // The folders as they are now, copied under the folder list lock (for
  // workers that walk them while the list may change).
  std::vector<FolderNode*> folderList();
  // Takes a folder out of the list and hands it over (a flow import moves
  // folders between models); null when the list does not hold it.
  std::unique_ptr<FolderNode> takeFolder(const FolderNode& folder);
  // 1-based position in the folder list; 0 when absent.
  int folderPosition(const FolderNode& folder) const;
  // The first folder of the same kind (FTP or not) with the same path, ignoring case.
  FolderNode* findFolderByPath(const FolderNode& folder) const;

  // Filename template list.
  filenameTemplateType& appendFilenameTemplate(std::unique_ptr<filenameTemplateType> definition);
  const std::vector<std::unique_ptr<filenameTemplateType>>& filenameTemplates() const { return filenameTemplates_; }
  std::unique_ptr<filenameTemplateType> takeFilenameTemplate(const filenameTemplateType& definition);
  // Every template node of the tree, in tree order (rebuilt by renumbering).
  std::vector<templateType*> templateNodes() const;

  std::vector<std::unique_ptr<statusCodeType>> statusCodes;
  std::vector<std::unique_ptr<serverFolderType>> projectGroups;
  std::vector<std::unique_ptr<ProjectType>> projects;
  // The root of the project groups of the current list (never null; a new
  // list replaces it).
  std::unique_ptr<serverFolderType> projectGroupRoot = std::make_unique<serverFolderType>();
  // The placeholder records are the same for every model (constants in all
  // but their address, which files compare): a file in work needs one before
  // it knows its model.
  // Answered by the project look-ups when nothing fits ("Undefined Project", ids -1).
  static ProjectType nullProject;
  // A new file in work starts with it; used when project codes are not checked ("No Project", -3).
  static ProjectType noProject;
  // Files of a template with an XML-to-Quorvane action ("XML to Quorvane", -2).
  static ProjectType xmlPackageProject;
  // True for the three placeholder records.
  static bool isPlaceholder(const ProjectType& project) {
    return &project == &nullProject || &project == &noProject || &project == &xmlPackageProject;
  }
  // The totals of files read and processed (the nodes keep their own counts).
  CStatistics statistics;
  // The XML schemas the settings carry (filled by the settings reader).
  SchemaCollection schemas;
  // The files intake rejected and logged (each once while it stays unchanged).
  LoggedOnce rejectedFilesLogged;
  // Paths the configuration check must test.
  QStringList pathsToTest;
  // The paths and archive names of the mirror folders' databases.
  FolderDatabaseState folderDatabases;
  // Where the PDF text jobs of intake and the actions find and put fonts:
  // set by the engine's load before any worker starts, read only after
  // (empty in a model no engine loaded).
  pdf::FontSettings pdfFonts;

  // The metadata fields the actions of this model name (their texts show
  // the fields' names); set once by the owner of both before any worker
  // starts, null in a model without one.
  const MetaFieldList* metaFields = nullptr;

  FlowGroup* currentFlow = nullptr;
  // During a flow import only.
  FlowGroup* importFlow = nullptr;
  int importOffsetX = 0;
  int importOffsetY = 0;

  // What the folder alerts of this model send through (the engine's mail,
  // SMS, sound and URL services); none until the engine sets them, and then
  // alerts compose nothing. A leaf lock of its own guards the pointer.
  std::shared_ptr<FolderAlertServices> alertServices() const;
  void setAlertServices(std::shared_ptr<FolderAlertServices> services);

  // The item-code list (itemCodes.dat) and the status-code list
  // (storedStatusCodes.dat) of this model, each with its own lock.
  storedItemCodesType& itemCodeList() { return itemCodeList_; }
  storedItemCodesType& statusCodeList() { return statusCodeList_; }

  // The files in work, with the active-files lock.
  ActiveFiles& activeFiles() { return activeFiles_; }
  // The files of interrupted downloads, held by their folders' entries until
  // the transfer resumes (the monitor lists them with the files in work).
  lockedPtrList<File>& resumeFiles() { return resumeFiles_; }
  const ActiveFiles& activeFiles() const { return activeFiles_; }

  // Locks of the lists read by other threads.
  std::recursive_mutex foldersLock;
  std::recursive_mutex filenameTemplatesLock;
  std::recursive_mutex quorvaneListsLock;  // status codes, project groups (and their root), projects
  std::recursive_mutex pathsToTestLock;

  // What the engine this model belongs to shares with every part that
  // reaches the model, through the tree or the services (the actions and
  // the helpers of the files in work among them); each engine, flow command
  // or test has its own.
  // The run flags. Shared, so that what may outlive the engine (an abandoned
  // worker, the crash hook) keeps them.
  RunState& runState() const { return *runState_; }
  std::shared_ptr<RunState> sharedRunState() const { return runState_; }
  // The processing settings: a copy, taken under their own lock.
  ProcessingSettings processingSettings() const;
  void setProcessingSettings(const ProcessingSettings& settings);
  // The engine's Quorvane client; null when no Quorvane server is set. The
  // engine sets it when it creates the client and clears it before the
  // client goes; a caller keeps the client alive through the returned
  // reference while it posts.
  std::shared_ptr<QuorvaneClient> quorvaneClient() const;
  void setQuorvaneClient(std::shared_ptr<QuorvaneClient> client);
  // The wake hooks of this engine's file queues and scheduler timer, with
  // their own lock: the engine fills the table when it builds its workers and
  // empties it before it destroys them.
  FileQueueWakes& fileQueueWakes() { return fileQueueWakes_; }
  const FileQueueWakes& fileQueueWakes() const { return fileQueueWakes_; }

 private:
  // First of all, so that whatever wakes a queue while the model is
  // destroyed still finds the table.
  FileQueueWakes fileQueueWakes_;
  // Before the folders, whose entries leave it when they go.
  lockedPtrList<File> resumeFiles_;
  // First, so that the folders find them while the model is destroyed.
  mutable std::mutex alertServicesLock_;
  std::shared_ptr<FolderAlertServices> alertServices_;
  const std::shared_ptr<RunState> runState_ = std::make_shared<RunState>();
  mutable std::mutex processingSettingsLock_;
  ProcessingSettings processingSettings_;  // under processingSettingsLock_
  mutable std::mutex quorvaneClientLock_;
  std::shared_ptr<QuorvaneClient> quorvaneClient_;  // under quorvaneClientLock_
  std::unique_ptr<FlowGroup> root_;
  FolderNode noFolder_;
  FolderNode defaultFolder_;
  std::vector<std::unique_ptr<FolderNode>> folders_;
  // Deleted while a hold was kept (the model's own thread); the holds' count
  // is shared with the holds, which may go after the model.
  std::vector<std::unique_ptr<FolderNode>> retiredFolders_;
  const std::shared_ptr<std::atomic<int>> folderHolds_ = std::make_shared<std::atomic<int>>(0);
  void releaseRetiredFolders();
  std::vector<std::unique_ptr<filenameTemplateType>> filenameTemplates_;
  FlowItemCodeOwner itemCodeOwner_{*this};
  storedItemCodesType itemCodeList_{storedItemCodesType::itemCodes, itemCodeOwner_};
  storedItemCodesType statusCodeList_{storedItemCodesType::statusCodes, itemCodeOwner_};
  // Last, so that the files go before the nodes they point at.
  ActiveFiles activeFiles_;
};

// Wakes the queue's worker of the engine of `model`.
void wakeFileQueue(const FlowModel& model, FileQueue queue);
