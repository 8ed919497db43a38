/*
 * Implements what all action kinds share, above all the handling of folder references. An action
 * holds each folder both as a stored id and as a pointer into the model. After a load,
 * linkAfterRead resolves ids to pointers, so the model's folder list must be complete by then;
 * before a save, refreshStoredIds goes the other way. In between, duplicate, folderLinks and
 * replaceFolder work on the pointers alone. Each kind joins in through linkKind, refreshKindIds
 * and replaceKindFolder.
 */
#include "actions/ActionNode.h"

#include "actions/ActionNodeXml.h"
#include "app/CWException.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/XmlText.h"

#include <QStringList>

#include <libxml/tree.h>

namespace actions {
namespace {

const QString& prefixFolderName() {
  static const QString name = QStringLiteral("prefixfolder");
  return name;
}

const QString& notificationFolderName() {
  static const QString name = QStringLiteral("notificationfolderid");
  return name;
}

// Writes a folder id into a kept attribute; an id of 0 ("no folder") is not
// written by the records that own these attributes.
void storeFolderId(KeptAttributes& attributes, const QString& name, int id) {
  if (id != noFolderId) {
    setKeptValue(attributes, name, QString::number(id));
  } else {
    std::erase_if(attributes, [&name](const KeptAttribute& a) { return a.name == name; });
  }
}

void replaceLink(FolderNode*& link, const FolderNode& gone, FolderNode& replacement) {
  if (link == &gone) link = &replacement;
}

FolderNode* duplicateFolder(FolderNode* folder, FlowModel& model, const DuplicateOptions& options) {
  // Only the bare node pointer is kept from the result, so the duplicated folder must be owned
  // elsewhere, not by the action.
  return folder ? static_cast<FolderNode*>(folder->duplicate(model, options).node) : nullptr;
}

}  // namespace

int folderIdInRange(int id, int folderCount) {
  if (id < 1) return noFolderId;
  // A negative count switches the upper limit off. With a count of 5, id 5 stays 5 and id 6
  // becomes 0.
  if (folderCount >= 0 && id > folderCount) return noFolderId;
  return id;
}

FolderNode* folderOfId(FlowModel& model, int id) {
  // The lock covers the list while it is indexed, not the folder afterwards: the returned pointer
  // is used without it. Id 1 is the first element, and id 0 gives null.
  std::lock_guard lock(model.foldersLock);
  const auto& folders = model.folders();
  return id >= 1 && id <= int(folders.size()) ? folders[std::size_t(id - 1)].get() : nullptr;
}

// Falling back to the stored id keeps a reference that could not be linked from being lost on
// saving.
int idOfFolder(const FolderNode* folder, int storedId) { return folder ? folder->id : storedId; }

ActionNode::ActionNode(const KindInfo& info, bool copyFlag)
    : label(QString::fromLatin1(info.label)), isCopy(copyFlag), flags(info.flags), info_(info) {
  priority = 1;
  // The capability alone is not enough: kind 7 in the table stands for no list, and then
  // destinationPrefixes stays empty.
  if (hasCapability(capDestinationPrefixes) && info.prefixListKind != noPrefixList) {
    createDestinationPrefixes(info.prefixListKind);
  }
  name = QString::fromLatin1(info.displayName);
  // Must follow the name assignment, which it replaces. Kinds without a move name skip it, because
  // applyCopyFlag would change a label such as "Publish" to "Copy" or "Move".
  if (info.altDisplayName) applyCopyFlag(copyFlag);
}

void ActionNode::applyCopyFlag(bool copyFlag) {
  isCopy = copyFlag;
  name = QString::fromLatin1(copyFlag || !info_.altDisplayName ? info_.displayName : info_.altDisplayName);
  label = copyFlag ? QStringLiteral("Copy") : QStringLiteral("Move");
}

void ActionNode::createDestinationPrefixes(int listKind) { destinationPrefixes.emplace(listKind); }

int ActionNode::getStatusToSet(const File& file) const {
  switch (setStatus) {
    case 1:
      return statusId;
    case 2: {
      // In a status list, an entry's prefixFolder holds a status id, not a folder, so it can be
      // returned as it is.
      const auto entry = statusPrefixes.findMatch(file, nullptr, false, nullptr);
      return entry ? entry->prefixFolder : -1;
    }
    default:
      return -1;
  }
}

// The new action first takes over the settings, and then its folder links are exchanged for
// duplicates. The alternative destination and the notification folder are not duplicated here.
NodeCopy ActionNode::duplicate(FlowModel& model, const DuplicateOptions& options) const {
  std::unique_ptr<ActionNode> action = create();
  action->copy(*this);
  if (hasCapability(capDestinationFolder)) action->destinationFolder = duplicateFolder(destinationFolder, model, options);
  if (kind() == actionPrefix && action->destinationPrefixes) {
    prefixListType& list = *action->destinationPrefixes;
    list.defaultEntry.folder = duplicateFolder(list.defaultEntry.folder, model, options);
    // The entries are changed in a copy and handed back in one call, so the list never holds a mix
    // of old and new folders. replaceFolder does the same.
    prefixListType::Entries entries = *list.entries();
    for (prefixStruct& entry : entries) entry.folder = duplicateFolder(entry.folder, model, options);
    list.setEntries(std::move(entries));
  }
  // The plain pointer has to be read before the move, which leaves `action` null.
  FlowNode* node = action.get();
  return {std::move(action), node};
}

ActionFolderLinks ActionNode::folderLinks() const {
  ActionFolderLinks links;
  links.notificationFolder = notificationFolder;
  links.destination = destinationFolder;
  links.alternativeDestination = altDestinationFolder;
  links.usesFolderPrefixList = hasFolderPrefixList();
  if (links.usesFolderPrefixList) {
    links.prefixDefaultFolder = destinationPrefixes->defaultEntry.folder;
    for (const prefixStruct& entry : *destinationPrefixes->entries()) {
      // Entries without a folder are left out, so positions in prefixFolders do not match entry
      // positions. A folder named by several entries appears several times.
      if (entry.folder) links.prefixFolders.push_back(entry.folder);
    }
    for (const auto& [attribute, folder] : legacyPrefixFolders) {
      if (folder) links.prefixFolders.push_back(folder);
    }
  }
  return links;
}

// Must reach every pointer the action holds to the folder that goes, or one would be left
// dangling. Links are compared by address; the stored ids stay as they are until refreshStoredIds.
void ActionNode::replaceFolder(const FolderNode& gone, FolderNode& replacement) {
  replaceLink(destinationFolder, gone, replacement);
  replaceLink(altDestinationFolder, gone, replacement);
  replaceLink(notificationFolder, gone, replacement);
  if (destinationPrefixes) {
    replaceLink(destinationPrefixes->defaultEntry.folder, gone, replacement);
    prefixListType::Entries entries = *destinationPrefixes->entries();
    for (prefixStruct& entry : entries) replaceLink(entry.folder, gone, replacement);
    destinationPrefixes->setEntries(std::move(entries));
  }
  for (auto& [attribute, folder] : legacyPrefixFolders) replaceLink(folder, gone, replacement);
  replaceKindFolder(gone, replacement);
}

void ActionNode::linkAfterRead(FlowModel& model) {
  destinationFolder = folderOfId(model, destinationFolderId);
  altDestinationFolder = folderOfId(model, altDestinationFolderId);
  if (const auto id = keptValue(notification, notificationFolderName())) {
    notificationFolder = folderOfId(model, leadingNumber(*id));
  }
  // Emptied first because the loop below appends; linking a second time would otherwise list each
  // older entry twice.
  legacyPrefixFolders.clear();
  if (destinationPrefixes) destinationPrefixes->link(model);
  statusPrefixes.link(model);
  if (hasFolderPrefixList()) {
    // The older entries stored on the action itself: `prefixfolder0`, ...
    // below `numfolders`.
    const int count = leadingNumber(keptValue(keptAttributes, u"numfolders").value_or(QString()));
    for (const KeptAttribute& attribute : keptAttributes) {
      if (!attribute.name.startsWith(prefixFolderName())) continue;
      const auto entry = exactNumber(attribute.name.mid(prefixFolderName().size()));
      // With `numfolders` 2, `prefixfolder0` and `prefixfolder1` are linked and `prefixfolder2` is
      // passed over, as is a name whose ending is not a number. An entry whose folder is not found
      // is recorded with a null link.
      if (entry && *entry >= 0 && *entry < count) {
        legacyPrefixFolders.emplace_back(attribute.name, folderOfId(model, leadingNumber(attribute.value)));
      }
    }
  }
  linkKind(model);

  statusIndex = findStatusCodeIndex(model, statusId);
  statusWaitIndex = findStatusCodeIndex(model, statusWaitId);
  if (projectGroupId != -1) {
    projectGroupIndex = findServerFolderIndex(model, projectGroupId);
    std::lock_guard lock(model.quorvaneListsLock);
    // The index was looked up before this lock was taken, so it is tested against the list as it
    // is now. If it does not fit, the name read from the settings remains.
    if (projectGroupIndex >= 0 && projectGroupIndex < int(model.projectGroups.size())) {
      projectGroupName = model.projectGroups[std::size_t(projectGroupIndex)]->name;
    }
  }
}

void ActionNode::refreshStoredIds() {
  destinationFolderId = idOfFolder(destinationFolder, destinationFolderId);
  altDestinationFolderId = idOfFolder(altDestinationFolder, altDestinationFolderId);
  // Without a linked folder the attribute stays as read. A linked folder with id 0 removes it.
  if (notificationFolder) storeFolderId(notification, notificationFolderName(), notificationFolder->id);
  // The status prefixes need no such step: they name status codes, which a renumbering of folders
  // does not touch.
  if (destinationPrefixes) destinationPrefixes->refreshIds();
  for (const auto& [attribute, folder] : legacyPrefixFolders) {
    // Written back under the attribute name remembered at linking, so each older entry keeps its
    // own number. Entries with a null link keep their stored text.
    if (folder) setKeptValue(keptAttributes, attribute, QString::number(folder->id));
  }
  refreshKindIds();
}

void ActionNode::writeElement(QString& text) const {
  CSave out;
  writeActionXml(*this, out);
  // Appends to the text, so a caller can collect several elements in one string.
  text += out.text();
}

}  // namespace actions
