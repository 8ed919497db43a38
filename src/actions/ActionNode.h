// An action: one step that a filename template applies to every file it
// recognises. ActionNode holds the settings every kind shares and the
// <action> element's common attributes; one class per kind adds its own.
//
// Folders, status codes, project groups and metadata fields are kept here as
// the ids the settings file stores; the settings reader resolves them after
// reading. Parts of the element that other records own (prefix lists, rename
// rules, the notification, and a kind's records such as the e-mail or
// Korvenda settings) are kept verbatim until those records exist, so nothing
// is lost between a load and a save.
#pragma once

#include "actions/ActionXml.h"

#include <QString>

#include <libxml/tree.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class CSave;
class File;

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

enum ActionKind : int {
  kindMoveCopyQuorvane = 0,
  kindKorvendaPublish = 1,
  kindXMLQuorvane = 2,
  kindMoveCopyFolder = 3,
  kindSplit = 4,
  kindAddProject = 5,
  kindCreo = 6,
  kindPrefix = 7,
  kindConvert = 8,
  kindImport = 9,
};

// Prefix-list kind of a kind without a destination prefix list.
constexpr int noPrefixList = 7;
// The folder id that stands for the no-folder node.
constexpr int noFolderId = 0;
// At most this many ids are kept per id list.
constexpr std::size_t maxIdListLength = 30;

// What the settings reader knows when it hands an <action> element over.
struct ActionReadContext {
  int templateStatusId = -1;  // `statusid` of the enclosing template
  int positionOffset = 0;     // added to every diagram position read
  int folderCount = -1;       // folders in the settings file; -1: not known yet, keep every positive id
};

class ActionNode {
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

  virtual ~ActionNode() = default;

  // --- the virtual operations ---
  int getType() const { return 4; }
  virtual std::unique_ptr<ActionNode> create() const = 0;
  std::unique_ptr<ActionNode> duplicate() const;
  // Takes over every setting of another action of the same kind.
  virtual void copy(const ActionNode& other) = 0;
  // Reads the element's attributes and its child elements.
  void readXML(xmlNodePtr element, const ActionReadContext& context);
  // Reads the attributes alone (elements assembled in memory).
  void readXML(ElementAttributes& attributes, const ActionReadContext& context);
  void writeXML(CSave& out) const;
  // Runs the action on a file: true when finished for the file.
  virtual bool doAction(File& file) = 0;
  virtual int getCommandId() const = 0;

  // --- the kind ---
  const KindInfo& info() const { return info_; }
  const char* typeName() const { return info_.typeName; }
  const char* displayName() const { return info_.displayName; }
  const char* altDisplayName() const { return info_.altDisplayName; }
  bool hasCapability(unsigned bit) const { return (flags & bit) != 0; }
  bool hasDestinationPrefixes() const { return destinationPrefixes.has_value(); }
  bool hasRenameRules() const { return !renameRules.children.empty(); }

  // --- flow-node part (diagram and names) ---
  QString nodeName;
  int flowX = 0, flowY = 0;
  QString itemDescription;
  QString iconPath;

  // --- owned records, kept as read ---
  std::optional<KeptElement> destinationPrefixes;  // `prefixes`
  int destinationPrefixListKind = noPrefixList;
  KeptElement statusPrefixes;                      // `statusprefixes`, list kind 2
  KeptElement renameRules;                         // `renamerules`
  AttributeList notification;                      // the notification attributes
  std::vector<KeptElement> otherChildren;          // child elements no record claims
  AttributeList otherAttributes;                   // attributes nothing interprets

  // --- common settings ---
  QString label;
  bool statusDbCheck = false;
  std::array<int, 4> flowPoints{};
  bool isCopy = false;
  unsigned flags = 0;
  int kind = 0;
  int projectGroupId = -1;
  int projectGroupIndex = -1;
  QString projectGroupName;  // as last written; refreshed when the group is resolved
  int setStatus = 0;
  int setProjectGroup = 0;
  int metadataMode = 0;
  std::vector<int> metaIds;
  bool uploadEmptyMeta = false, resetDbCounter = false, increaseDbCounter = false;
  int destinationFolder = noFolderId;
  int altDestinationFolder = noFolderId;
  int overwrite = 1;
  QString overwriteVersion = QStringLiteral("-$version");
  int priority = 1;
  bool statusWait = false;
  int statusWaitId = -1, statusWaitIndex = -1;
  // statusIndex -2: the id is not (yet) matched to the status-code list and is
  // written back as stored.
  int statusId = -1, statusIndex = -1;
  int waitTimeoutResult = 0, waitTimeout = 0;
  bool moveInsertProjectCode = false;
  int renameCounter = 0;
  int pageNumberLength = -1;
  bool waitForStatus = false;
  bool pnLeft = false;
  int pnFrom = -1, pnTo = -1;
  QString pnFromText, pnToText;
  bool pnForward = false, pnNumberForwards = false, removePrefix = false, numberForwards = false;

 protected:
  ActionNode(const KindInfo& info, bool copyFlag);
  ActionNode(const ActionNode&) = default;
  ActionNode& operator=(const ActionNode&) = default;

  // Reads what must be known before the common attributes are read.
  virtual void readBeforeCommon(ElementAttributes& attributes) {}
  // Reads the kind's own attributes after the common ones.
  virtual void readKindAttributes(ElementAttributes& attributes, const ActionReadContext& context) {}
  // Appends the kind's own attributes; returns capability bits for this write.
  virtual unsigned writeAttributes(CSave& out) const { return 0; }
  // Fails the file: the kind's processing is not built yet.
  [[noreturn]] void failNotAvailable() const;

  // Node name and label after the copy flag (kinds with a move variant).
  void applyCopyFlag(bool copyFlag);
  int folderReference(ElementAttributes& attributes, const QString& name, const ActionReadContext& context);
  void createDestinationPrefixes(int listKind);

  template <class Kind>
  void copyAs(const ActionNode& other) {
    const auto* source = dynamic_cast<const Kind*>(&other);
    if (!source || other.kind != kind) throw std::logic_error("ActionNode::copy across kinds");
    static_cast<Kind&>(*this) = *source;
  }

 private:
  void readCommon(ElementAttributes& attributes, const ActionReadContext& context);
  void readLegacyPrefixBlock(ElementAttributes& attributes);
  void readChildren(xmlNodePtr element);
  void writeCommon(CSave& out) const;
  void writeChildren(CSave& out) const;

  KindInfo info_;
};

// A folder id as read: ids outside 1..folderCount stand for no folder.
int folderIdInRange(int id, int folderCount);

}  // namespace actions
