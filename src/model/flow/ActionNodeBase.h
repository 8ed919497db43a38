// What the flow model needs of an action: its kind, whether it copies or
// moves, whether it waits for a status before moving, and the folders it
// delivers to. The action classes (ActionNode and its kinds) derive from it;
// a template node owns its actions and keeps them in execution order.
#pragma once

#include "model/flow/FlowNode.h"
#include "model/flow/OverwriteMode.h"
#include "model/flow/Statistics.h"

#include <memory>
#include <vector>

struct ActionEnvironment;
struct ModelServices;
class File;
class FlowModel;
class FolderNode;
class QDateTime;

// The action kinds.
enum ActionKind : int {
  actionUploadQuorvane = 0,
  actionPublish = 1,
  actionXmlToQuorvane = 2,
  actionMoveCopyFolder = 3,
  actionSplitFile = 4,
  actionAddProject = 5,
  actionCreo = 6,
  actionPrefix = 7,
  actionConvert = 8,
  actionImport = 9,
};

// The kind of a settings-file type name ("MoveCopyFolder", ...), ignoring
// case; -1 for none.
int actionKindOfTypeName(const QString& typeName);

// The folders an action puts files into; null where the action has none.
struct ActionFolderLinks {
  FolderNode* notificationFolder = nullptr;
  FolderNode* ownTarget = nullptr;  // the XML-to-Quorvane action's target
  bool usesFolderPrefixList = false;
  FolderNode* prefixDefaultFolder = nullptr;
  std::vector<FolderNode*> prefixFolders;  // the entries, in list order
  FolderNode* destination = nullptr;
  FolderNode* alternativeDestination = nullptr;
};

class ActionNodeBase : public FlowNode {
 public:
  // Capability bit: the kind has a destination folder.
  static constexpr int capabilityDestination = 2;

  ActionNodeBase() : FlowNode(nodeTypeAction) {}

  // --- what the action worker and the finished log call ---
  // Runs the action on the file: true when the action is finished for it;
  // false when it waits or handed the file on. Fails with a CWException
  // (keep or retry flag). The base fails: a model read without the action
  // kinds (flow commands, model tests) has nothing to run.
  virtual bool doAction(File& file, ActionEnvironment& environment);
  // The action column of a finished-log line: the list text, and for every
  // kind but 0 the log name after it.
  virtual QString getListText(const File& file) const;
  virtual QString getLogName(const File& /*file*/) const { return {}; }
  // After a finished action: the notification, the status post (its status
  // text goes into the finished log) and the item's database counter.
  virtual void notify(File& /*file*/) {}
  virtual QString postStatus(File& /*file*/) { return {}; }
  virtual void updateDbCounter(File& /*file*/) {}
  // The node the action delivers the file to (diagram animation).
  virtual FlowNode* getTargetNode(const File& file) const;
  // Files and bytes the action finished.
  statsType stats;
  // Settings that intake and the move/copy step read of every kind.
  bool enableStatusWait = false;  // `enablestatuswait`
  int setStatus = 0;              // `setstatus`
  int statusIndex = -1;           // the set status code in the status-code list
  int waitStatusIndex = -1;       // the awaited status code (`waitstatusid`)

  virtual int kind() const = 0;
  virtual int capabilities() const = 0;
  // How the action places a file where one of the same name exists;
  // `overwriteversion` names the versions.
  virtual OverwriteMode overwriteMode() const { return OverwriteMode::overwrite; }
  virtual QString overwriteVersion() const { return QStringLiteral("-$version"); }
  // A distribution that creates missing target folders (`createfolder`).
  virtual bool createsFolders() const { return false; }
  // True when the action copies (the file goes on to the next action).
  virtual bool copies() const = 0;
  // The "wait for status" form of the move/copy-to-folder kind.
  virtual bool waitsForStatusBeforeMove() const = 0;
  virtual ActionFolderLinks folderLinks() const = 0;
  // Every link of the action to `gone` (destination, alternative, prefix
  // entries, notification, own target) becomes `replacement`: the folder is
  // being deleted.
  virtual void replaceFolder(const FolderNode& gone, FolderNode& replacement) = 0;
  // Appends the action's `action` element (settings and flow files).
  virtual void writeElement(QString& text) const = 0;
  // After a settings file is read: turns the folder, status-code and
  // metadata-field numbers the element held into links of the model.
  virtual void linkAfterRead(FlowModel& model) { (void)model; }
  // Before the action's element is written: the numbers it stores for its
  // folders are taken from the folders it links to (renumbered by the save).
  virtual void refreshStoredIds() {}

  // The kind's own checks (with the icon check where the kind does it).
  // The base reports nothing.
  void check(CErrorCheck&) override {}

  bool isMoveCopy() const { return kind() == actionUploadQuorvane || kind() == actionMoveCopyFolder; }
  // True when the action holds files until the internal status `statusId` is
  // set for their item (the status-code list releases them).
  virtual bool waitsForInternalStatus(int /*statusId*/) const { return false; }

  // --- what the Quorvane documents and the package message ask of an action ---
  // The status-code id the action waits for; -1 when it does not wait.
  virtual int quorvaneWaitStatus() const { return -1; }
  bool waitsForQuorvaneStatus() const { return quorvaneWaitStatus() != -1; }
  // The file stays at the action after its status arrived.
  virtual bool keepsFileAfterStatus() const { return copies(); }
  // The action sets a status (it is reported).
  virtual bool setsQuorvaneStatus() const { return setStatus != 0; }
  // The status the action sets for the file once its upload is confirmed; -1 none.
  virtual int statusToSet(const File& /*file*/) const { return -1; }
  // The action lists the metadata field `id` (metadata from Quorvane is kept for it).
  virtual bool listsMetaField(int /*id*/) const { return false; }
  // The action's entry in a PACKAGE message; may set the package kind used in
  // the name under which the message is saved. The caller holds the
  // active-files lock.
  virtual QString packageEntry(File& /*file*/, ModelServices& /*services*/, QString& /*packageKind*/,
                               const QDateTime& /*time*/) const {
    return {};
  }
  // Quorvane's status `status` activated `file` at this action (its number
  // `actionIndex`): the action hands it on to the other files of the same
  // upload (waiting files and files in work) and gives `file` the document
  // that tells Quorvane. Files that leave the files in work go to `leaving`
  // (deleted by the caller after the active-files lock, which it holds).
  virtual void forwardStatus(File& /*file*/, ModelServices& /*services*/, int /*actionIndex*/, int /*status*/,
                             std::vector<std::unique_ptr<File>>& /*leaving*/) const {}

  // A higher value is served first by the job pickers.
  int priority = 0;
  // The convert type (Convert) or the import type (Import); 0 for other kinds.
  int convertType = 0;
  // Upload to Quorvane (`waitfile`): a new file waits while a similar file
  // (same project code, item code and extension) from the destination folder
  // is being uploaded, or until one has been.
  bool waitFile = false;
  // Upload to Quorvane: when a wait for a similar upload times out, the file's
  // message is set from this format (project code, item code, target path, 1).
  bool setTimeoutMessage = false;
  QString timeoutMessageText;

 protected:
  ActionNodeBase(const ActionNodeBase& other) = default;
  ActionNodeBase& operator=(const ActionNodeBase& other) = default;
};
