// An action: one step that a filename template applies to every file it
// recognises. ActionNode holds the settings every kind shares and what they
// do; one class per kind adds its own. The <action> element is read and
// written by ActionNodeXml.h, what an action posts to Quorvane at once by
// QuorvanePoster (quorvane/QuorvanePoster.h).
//
// The element stores folders, status codes, project groups and metadata
// fields as ids. Reading keeps them as read (an action read on its own
// writes them back unchanged); linkAfterRead turns them into links and
// indexes of the model once the whole settings file is read, and
// refreshStoredIds takes the folder ids back from the links after the save
// has renumbered the folders. The prefix lists and rename rules are records
// of their own (PrefixList.h, RenameRule.h). Parts of the element that other
// records own (the notification, and a kind's records such as the e-mail or
// Korvenda settings) are kept verbatim until those records exist, so nothing
// is lost between a load and a save.
#pragma once

#include "actions/ActionXml.h"
#include "actions/Notification.h"
#include "actions/distribute/PrefixList.h"
#include "actions/rename/RenameRule.h"
#include "model/flow/ActionNodeBase.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class CErrorCheck;
class CSave;
class File;
class templateType;
class filenameTemplateType;
class FolderNode;
class FlowModel;
class MetaFieldList;
struct ActionElementContext;

namespace actions {

// Capability bits of ActionNode::flags.
enum ActionCapability : unsigned {
  capSetsProjectGroup = 0x001,
  capDestinationFolder = 0x002,
  capOverwriteRule = 0x004,
  capNeedsProjectCode = 0x008,
  capPageNumberPosition = 0x040,
  capPageNumberFrom = 0x080,
  capDestinationPrefixes = 0x200,
  capNoProjectCodeTemplate = 0x400,
  capRenamePage = 0x800,
};

// Prefix-list kind of a kind without a destination prefix list.
constexpr int noPrefixList = 7;
// Prefix-list kind whose entries name folders.
constexpr int folderPrefixList = 0;
// The folder id that stands for the no-folder node.
constexpr int noFolderId = 0;
// At most this many ids are kept per id list.
constexpr std::size_t maxIdListLength = 30;

class ActionNode : public ActionNodeBase {
 public:
  // The constant description of one kind.
  struct KindInfo {
    int kind;
    unsigned flags;
    const char* typeName;
    const char* displayName;
    int prefixListKind;
    const char* altDisplayName;  // nullptr: none
    const char* label;           // for kinds with a move variant: the copy label
  };

  // --- what the flow model asks of every action ---
  int kind() const override { return info_.kind; }
  int capabilities() const override { return int(flags); }
  OverwriteMode overwriteMode() const override { return overwriteRule; }
  QString overwriteVersion() const override { return versionSuffix; }
  bool copies() const override { return isCopy; }
  bool waitsForStatusBeforeMove() const override { return waitForStatus; }
  ActionFolderLinks folderLinks() const override;
  void replaceFolder(const FolderNode& gone, FolderNode& replacement) override;
  // A new action with the same settings; with a destination folder (and, for
  // a distribution, the folders of its prefix entries) duplicated as the
  // options say.
  NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const override;
  void writeElement(QString& text) const override;
  void linkAfterRead(FlowModel& model) override;
  void refreshStoredIds() override;
  // --- the kind's own operations ---
  virtual std::unique_ptr<ActionNode> create() const = 0;
  // Takes over every setting of another action of the same kind (its
  // statistics and its place in the tree stay its own).
  virtual void copy(const ActionNode& other) = 0;
  virtual int getCommandId() const = 0;

  // --- the kind's part of the <action> element (ActionNodeXml.h) ---
  // Reads what must be known before the common attributes are read.
  virtual void readBeforeCommon(ElementAttributes& /*attributes*/) {}
  // Reads the kind's own attributes after the common ones.
  virtual void readKindAttributes(ElementAttributes& /*attributes*/, const ActionElementContext& /*context*/) {}
  // Appends the kind's own attributes; returns capability bits for this write.
  virtual unsigned writeAttributes(CSave& /*out*/) const { return 0; }
  // Node name and label after the copy flag (kinds with a move variant).
  void applyCopyFlag(bool copyFlag);

  // --- configuration check (ActionChecks.cpp, KindChecks.cpp) ---
  // The base check every kind runs first: it reports each problem for this
  // node, resolves the status and project-group indexes from the stored ids
  // and decides the copy flag of kinds other than 0 and 3. The kinds add
  // their own checks after it. Runs while no worker is inside doAction.
  void check(CErrorCheck& check) override;
  // The last-action condition: the template has no actions, or this action
  // is its last and the source folder does not leave its files there
  // (mirror type 3).
  bool lastActionCondition() const;

  // --- texts (ActionTexts.cpp) ---
  // The information text of the flow view (tooltip, information pane).
  QString getInfoText() const override;
  // (Each kind gives the action column of the finished list and log,
  // getListText: "action\ttarget".)
  // "%s (renamed)" with the upload name when it differs from the file name.
  QString getLogName(const File& file) const override;
  // The arrow text: "$projectgroup" and "$status" filled in.
  virtual void getGroupText(QString& text) const;

  // --- notification (Notification.h) ---
  notificationStruct notificationSettings() const { return notificationStruct::of(notification, notificationFolder); }
  void notify(File& file) override { notificationSettings().notify(file); }

  // The metadata-field ids the action names (`metaids` and the kind's lists).
  virtual std::vector<int> metadataFieldIds() const { return metaIds; }

  // --- what the Quorvane documents ask (QuorvaneStatus.cpp) ---
  int quorvaneWaitStatus() const override;
  int statusToSet(const File& file) const override { return getStatusToSet(file); }
  bool listsMetaField(int id) const override;
  QString packageEntry(File& file, ModelServices& services, QString& packageKind,
                       const QDateTime& time) const override;
  void forwardStatus(File& file, ModelServices& services, int actionIndex, int status,
                     std::vector<std::unique_ptr<File>>& leaving) const override;
  // After a finished action: the status it sets, posted by its
  // QuorvanePoster (QuorvanePoster.h); its name for the finished log.
  QString postStatus(File& file) override;

  // --- the kind ---
  const KindInfo& info() const { return info_; }
  const char* typeName() const { return info_.typeName; }
  const char* displayName() const { return info_.displayName; }
  const char* altDisplayName() const { return info_.altDisplayName; }
  bool hasCapability(unsigned bit) const { return (flags & bit) != 0; }
  bool hasDestinationPrefixes() const { return destinationPrefixes.has_value(); }
  bool hasRenameRules() const { return !renameRules.empty(); }
  // The status id the action sets for the file: -1 for none (`setstatus`
  // 0, or 2 without a matching status prefix).
  int getStatusToSet(const File& file) const;

  // --- owned records ---
  std::optional<prefixListType> destinationPrefixes;  // `prefixes`
  prefixListType statusPrefixes{prefixEntryStatus};   // `statusprefixes`
  std::vector<renameRuleStruct> renameRules;          // `renamerules`, in order
  // --- kept as read ---
  KeptAttributes notification;                     // the notification attributes
  std::vector<KeptElement> otherChildren;          // child elements no record claims

  // --- common settings (the rest are ActionNodeBase's) ---
  QString label;
  bool statusDbCheck = false;
  std::array<int, 4> flowPoints{};
  bool isCopy = false;
  unsigned flags = 0;
  int projectGroupId = -1;
  int projectGroupIndex = -1;  // in the model's project groups; -1 none or not found
  QString projectGroupName;    // as last written; refreshed when the group is found
  int setProjectGroup = 0;
  int metadataMode = 0;
  std::vector<int> metaIds;
  bool uploadEmptyMeta = false, resetDbCounter = false, increaseDbCounter = false;
  int destinationFolderId = noFolderId;
  int altDestinationFolderId = noFolderId;
  OverwriteMode overwriteRule = OverwriteMode::overwrite;
  QString versionSuffix = QStringLiteral("-$version");
  // statusWaitIndex and ActionNodeBase's status indexes: -2 while the id is
  // not matched to the status-code list (it is written back as stored).
  int statusWaitId = -1, statusWaitIndex = -1;
  int statusId = -1;
  int waitTimeoutResult = 0, waitTimeout = 0;
  bool moveInsertProjectCode = false;
  int renameCounter = 0;
  int pageNumberLength = -1;
  bool waitForStatus = false;
  bool pnLeft = false;
  int pnFrom = -1, pnTo = -1;
  QString pnFromText, pnToText;
  bool pnForward = false, pnNumberForwards = false, removePrefix = false, numberForwards = false;

  // --- links into the model (null until linked or when unset) ---
  FolderNode* destinationFolder = nullptr;
  FolderNode* altDestinationFolder = nullptr;
  FolderNode* notificationFolder = nullptr;
  // The folders of the older prefix entries stored on the action itself.
  std::vector<std::pair<QString, FolderNode*>> legacyPrefixFolders;  // attribute name, folder

 protected:
  ActionNode(const KindInfo& info, bool copyFlag);
  ActionNode(const ActionNode&) = default;
  ActionNode& operator=(const ActionNode&) = default;

  // Links and ids of the kind's own references.
  virtual void linkKind(FlowModel& /*model*/) {}
  virtual void refreshKindIds() {}
  virtual void replaceKindFolder(const FolderNode& /*gone*/, FolderNode& /*replacement*/) {}
  // The base information text: name, project group, status, rename rules,
  // statistics.
  QString baseInfoText() const;
  // "Action only accepts %s files extension match is %s" unless the
  // template's extension pattern ends in `extension` (a regular expression
  // template is not checked).
  void checkExtension(CErrorCheck& check, const char* extension);
  // The prefix lists' check and synchronisation (PrefixListCheck.cpp).
  void checkPrefixLists(CErrorCheck& check);

 public:
  // What the check reads of the prefix lists as the settings hold them.
  struct PrefixEntryFacts {
    QString prefix;      // `prefix`
    QString text;        // `prefixtext` (a Distiller profile, a text target)
    FolderNode* folder;  // folder lists: the entry's folder
    int targetId;        // `prefixfolder`: folder, project-group or status id
    bool isDefault;
  };
  bool destinationListInUse() const;
  std::vector<PrefixEntryFacts> destinationEntries() const;
  std::vector<PrefixEntryFacts> statusEntries() const;
  // The list's use-default-entry flag.
  static bool usesDefaultEntry(const prefixListType& list);
  // An entry's target as the texts show it, by list kind.
  QString targetText(const PrefixEntryFacts& entry, int listKind) const;
  // Each rename rule's one-line description.
  QStringList renameRuleDescriptions() const;
  // What the check reads of the rename rules as the settings hold them.
  struct RenameRuleFacts {
    int type;
    int depth;  // type 13: the sub folder depth (`insert`)
  };
  std::vector<RenameRuleFacts> renameRuleFacts() const;

 protected:
  void createDestinationPrefixes(int listKind);
  bool hasFolderPrefixList() const {
    return destinationPrefixes.has_value() && destinationPrefixes->entryType == folderPrefixList;
  }

  template <class Kind>
  void copyAs(const ActionNode& other) {
    const auto* source = dynamic_cast<const Kind*>(&other);
    if (!source || other.kind() != kind()) throw std::logic_error("ActionNode::copy across kinds");
    if (source == this) return;
    const statsType ownStats = stats;
    static_cast<Kind&>(*this) = *source;
    stats = ownStats;
  }

 private:
  KindInfo info_;
};

// A folder id as read: ids outside 1..folderCount (folderCount -1: any
// positive id) stand for no folder.
int folderIdInRange(int id, int folderCount);
// The folder of a 1-based folder id; null for ids outside the folder list.
FolderNode* folderOfId(FlowModel& model, int id);
// The id a folder link is written with (its number from the last renumbering).
int idOfFolder(const FolderNode* folder, int storedId);

}  // namespace actions
