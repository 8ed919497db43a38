#include "actions/ActionNode.h"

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

const QStringList& notificationNames() {
  static const QStringList names{QStringLiteral("notificationfilename"), QStringLiteral("notificationfolderid"),
                                 QStringLiteral("enablesmsnotification"), QStringLiteral("smsto"),
                                 QStringLiteral("smsmessage")};
  return names;
}

// A position attribute pair: the text as written and, when it is a number n,
// the 0-based position n-1.
void readPagePosition(ElementAttributes& attributes, const QString& name, int& position, QString& text) {
  const auto value = attributes.take(name);
  if (!value) return;
  text = *value;
  const auto n = exactNumber(*value);
  position = n ? *n - 1 : -1;
}

QString positionText(int position, const QString& text) {
  return position >= 0 ? QString::number(position + 1) : text;
}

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
  return folder ? static_cast<FolderNode*>(folder->duplicate(model, options).node) : nullptr;
}

}  // namespace

int folderIdInRange(int id, int folderCount) {
  if (id < 1) return noFolderId;
  if (folderCount >= 0 && id > folderCount) return noFolderId;
  return id;
}

FolderNode* folderOfId(FlowModel& model, int id) {
  std::lock_guard lock(model.foldersLock);
  const auto& folders = model.folders();
  return id >= 1 && id <= int(folders.size()) ? folders[std::size_t(id - 1)].get() : nullptr;
}

int idOfFolder(const FolderNode* folder, int storedId) { return folder ? folder->id : storedId; }

ActionNode::ActionNode(const KindInfo& info, bool copyFlag)
    : label(QString::fromLatin1(info.label)), isCopy(copyFlag), flags(info.flags), info_(info) {
  priority = 1;
  if (hasCapability(capDestinationPrefixes) && info.prefixListKind != noPrefixList) {
    createDestinationPrefixes(info.prefixListKind);
  }
  name = QString::fromLatin1(info.displayName);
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
      const auto entry = statusPrefixes.findMatch(file, nullptr, false, nullptr);
      return entry ? entry->prefixFolder : -1;
    }
    default:
      return -1;
  }
}

NodeCopy ActionNode::duplicate(FlowModel& model, const DuplicateOptions& options) const {
  std::unique_ptr<ActionNode> action = create();
  action->copy(*this);
  if (hasCapability(capDestinationFolder)) action->destinationFolder = duplicateFolder(destinationFolder, model, options);
  if (kind() == actionPrefix && action->destinationPrefixes) {
    prefixListType& list = *action->destinationPrefixes;
    list.defaultEntry.folder = duplicateFolder(list.defaultEntry.folder, model, options);
    prefixListType::Entries entries = *list.entries();
    for (prefixStruct& entry : entries) entry.folder = duplicateFolder(entry.folder, model, options);
    list.setEntries(std::move(entries));
  }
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
      if (entry.folder) links.prefixFolders.push_back(entry.folder);
    }
    for (const auto& [attribute, folder] : legacyPrefixFolders) {
      if (folder) links.prefixFolders.push_back(folder);
    }
  }
  return links;
}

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
    if (projectGroupIndex >= 0 && projectGroupIndex < int(model.projectGroups.size())) {
      projectGroupName = model.projectGroups[std::size_t(projectGroupIndex)]->name;
    }
  }
}

void ActionNode::refreshStoredIds() {
  destinationFolderId = idOfFolder(destinationFolder, destinationFolderId);
  altDestinationFolderId = idOfFolder(altDestinationFolder, altDestinationFolderId);
  if (notificationFolder) storeFolderId(notification, notificationFolderName(), notificationFolder->id);
  if (destinationPrefixes) destinationPrefixes->refreshIds();
  for (const auto& [attribute, folder] : legacyPrefixFolders) {
    if (folder) setKeptValue(keptAttributes, attribute, QString::number(folder->id));
  }
  refreshKindIds();
}


void ActionNode::writeElement(QString& text) const {
  CSave out;
  writeXML(out);
  text += out.text();
}

int ActionNode::folderReference(ElementAttributes& attributes, const QString& name, const ActionElementContext& context) {
  return folderIdInRange(attributes.number(name), context.folderCount);
}

void ActionNode::readXML(const _xmlNode* element, const ActionElementContext& context) {
  ElementAttributes attributes(element);
  readXML(attributes, context);
  readChildren(element, context);
}

void ActionNode::readXML(ElementAttributes& attributes, const ActionElementContext& context) {
  readBeforeCommon(attributes);
  readCommon(attributes, context);
  readKindAttributes(attributes, context);
  attributes.take(QStringLiteral("type"));
  keptAttributes = attributes.takeRest();
}

void ActionNode::readCommon(ElementAttributes& a, const ActionElementContext& context) {
  if (const auto v = a.take(QStringLiteral("priority"))) priority = leadingNumber(*v);
  // No position stays none (0, 0), as for every element.
  flowx = a.number(QStringLiteral("flowx"));
  flowy = a.number(QStringLiteral("flowy"));
  if (flowx != 0 || flowy != 0) {
    flowx += context.positionOffset;
    flowy += context.positionOffset;
  }
  itemdescription = a.text(QStringLiteral("itemdescription"));
  iconpath = a.text(QStringLiteral("iconpath"));
  static const char* const pointNames[] = {"flowpt1x", "flowpt1y", "flowpt2x", "flowpt2y"};
  for (int i = 0; i < 4; ++i) {
    const int value = a.number(QString::fromLatin1(pointNames[i]));
    flowPoints[i] = value != 0 ? value + context.positionOffset : 0;
  }
  if (const auto v = a.take(QStringLiteral("statusid"))) {
    statusId = leadingNumber(*v);
  } else {
    statusId = context.templateStatusId;
  }
  statusIndex = statusId == -1 ? -1 : -2;
  if (info_.altDisplayName) applyCopyFlag(a.take(QStringLiteral("move")) == QStringLiteral("0"));
  else a.discard({"move"});
  if (const auto v = a.take(QStringLiteral("displaynam"))) label = *v;
  if (const auto v = a.take(QStringLiteral("setstatus"))) setStatus = leadingNumber(*v);
  statusDbCheck = a.isOne(QStringLiteral("statusdbcheck"));
  if (const auto v = a.take(QStringLiteral("setprojectgroup"))) setProjectGroup = leadingNumber(*v);
  if (kind() == actionAddProject && setProjectGroup == 0) setProjectGroup = 1;
  destinationFolderId = folderReference(a, QStringLiteral("destinationfolderid"), context);
  if (hasCapability(capOverwriteRule)) {
    overwriteRule = overwriteModeFromSetting(a.number(QStringLiteral("overwrite")));
    if (const auto v = a.take(QStringLiteral("overwriteversion"))) versionSuffix = v->left(100);
  } else {
    a.discard({"overwrite", "overwriteversion"});
  }
  altDestinationFolderId = folderReference(a, QStringLiteral("altdestinationfolderid"), context);
  if (const auto v = a.take(QStringLiteral("projectgroup_id"))) projectGroupId = leadingNumber(*v);
  projectGroupName = a.text(QStringLiteral("projectgroupname"));
  pnLeft = a.isOne(QStringLiteral("left"));
  pnNumberForwards = pnLeft;
  if (a.has(QStringLiteral("pnnumberforwards"))) pnNumberForwards = a.isOne(QStringLiteral("pnnumberforwards"));
  readPagePosition(a, QStringLiteral("pnfrom"), pnFrom, pnFromText);
  readPagePosition(a, QStringLiteral("pnto"), pnTo, pnToText);
  if (const auto v = a.take(QStringLiteral("pagenumlength"))) pageNumberLength = leadingNumber(*v);
  pnForward = a.notZero(QStringLiteral("pnforward"));
  numberForwards = a.isOne(QStringLiteral("numberforwards"));
  readLegacyPrefixBlock(a);
  enableStatusWait = a.isOne(QStringLiteral("enablestatuswait"));
  if (enableStatusWait) {
    statusWaitId = a.number(QStringLiteral("statuswaitid"));
    if (const auto v = a.take(QStringLiteral("waittimeout"))) waitTimeout = leadingNumber(*v);
    if (const auto v = a.take(QStringLiteral("waittimeoutresult"))) waitTimeoutResult = leadingNumber(*v);
  } else {
    a.discard({"statuswaitid", "waittimeout", "waittimeoutresult"});
  }
  statusWaitIndex = statusWaitId == -1 ? -1 : -2;
  renameCounter = a.number(QStringLiteral("renamecounter"));
  moveInsertProjectCode = a.isOne(QStringLiteral("moveinsertprojectcode"));
  // The notification record's own attributes, and its older form, which
  // belongs to the action's status settings.
  notification = a.takeWhere([](const QString& name) { return notificationNames().contains(name); });
  if (a.take(QStringLiteral("enablenotificationcreate")) == QStringLiteral("1")) setStatus = 1;
  if (a.has(QStringLiteral("notificationalwayssetstatus"))) statusDbCheck = a.isOne(QStringLiteral("notificationalwayssetstatus"));
  if (const auto v = a.take(QStringLiteral("notificationstatusid"))) {
    statusId = leadingNumber(*v);
    statusIndex = statusId == -1 ? -1 : -2;
  }
  metadataMode = a.number(QStringLiteral("uploadmetadata"));
  a.idList(QStringLiteral("metaids"), metaIds, maxIdListLength);
  uploadEmptyMeta = a.isOne(QStringLiteral("uploademptymeta"));
  resetDbCounter = a.isOne(QStringLiteral("resetdbcounter"));
  increaseDbCounter = a.isOne(QStringLiteral("increasedbcounter"));
  if (kind() <= actionXmlToQuorvane) {
    if (a.has(QStringLiteral("quorvaneflowx")) || a.has(QStringLiteral("quorvaneflowy"))) {
      const int x = a.number(QStringLiteral("quorvaneflowx"));
      const int y = a.number(QStringLiteral("quorvaneflowy"));
      const bool placed = x != 0 || y != 0;
      flowx = placed ? x + context.positionOffset : 0;
      flowy = placed ? y + context.positionOffset : 0;
    }
  } else {
    a.discard({"quorvaneflowx", "quorvaneflowy"});
  }
}

// Older files keep prefix entries as numbered attributes of the action. The
// entries themselves stay in the element's kept attributes until prefix lists
// are records of their own; here only what they mean for the action's own
// settings is taken over.
void ActionNode::readLegacyPrefixBlock(ElementAttributes& a) {
  if (!a.has(QStringLiteral("numfolders"))) return;
  const auto isOne = [&a](const char* name) { return a.peek(QString::fromLatin1(name)) == QStringLiteral("1"); };
  const bool usePrefix = isOne("useprefix");
  if (usePrefix && hasCapability(capSetsProjectGroup)) setProjectGroup = 2;
  if (isOne("insertprojectgroup")) setProjectGroup = 1;
  if (kind() == actionPrefix && !usePrefix) flags |= capDestinationFolder;
  removePrefix = isOne("removeprefix");
}

void ActionNode::readChildren(const _xmlNode* element, const ActionElementContext& context) {
  const auto named = [](const xmlNode* node, const char* name) {
    return xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
  };
  for (const xmlNode* child = element->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (named(child, "renamerules")) {
      renameRules = readRuleElements(child, QStringLiteral("Action %1: ").arg(name));
    } else if (named(child, "prefixes") && destinationPrefixes) {
      destinationPrefixes->readXML(child, context.positionOffset, context.folderCount);
      // A distribution without prefixes delivers to its destination folder.
      if (kind() == actionPrefix && !destinationPrefixes->usePrefix) flags |= capDestinationFolder;
    } else if (named(child, "statusprefixes")) {
      statusPrefixes.readXML(child, context.positionOffset, context.folderCount);
    } else {
      KeptElement kept = KeptElement::fromNode(child);
      kept.isList = kept.name == QLatin1String("renamerules") || kept.name == QLatin1String("prefixes");
      otherChildren.push_back(std::move(kept));
    }
  }
}

void ActionNode::writeXML(CSave& out) const {
  writeCommon(out);
  writeChildren(out);
  out.add("</action>\n");
}

void ActionNode::writeCommon(CSave& out) const {
  out.add("<action displaynam=\"%s\" type=\"%s\" priority=\"%i\" flowpt1x=\"%i\" flowpt1y=\"%i\" flowpt2x=\"%i\" flowpt2y=\"%i\" ",
          xmlEscapeCopy(label, false), QString::fromLatin1(info_.typeName), priority, flowPoints[0], flowPoints[1],
          flowPoints[2], flowPoints[3]);
  if (flowx != 0 || flowy != 0) out.add(" flowx=\"%i\" flowy=\"%i\"", flowx, flowy);
  out.addAttribute(QStringLiteral("itemdescription"), itemdescription);
  if (!iconpath.isEmpty()) out.addAttribute(QStringLiteral("iconpath"), iconpath);
  if (statusIndex != -1) addIntAttribute(out, "statusid", statusId);
  const unsigned written = flags | writeAttributes(out);
  const auto has = [written](unsigned bit) { return (written & bit) != 0; };
  if (has(capSetsProjectGroup)) {
    addIntAttribute(out, "setprojectgroup", setProjectGroup);
    if (projectGroupId != -1) {
      addIntAttribute(out, "projectgroup_id", projectGroupId);
      if (!projectGroupName.isEmpty()) out.addAttribute(QStringLiteral("projectgroupname"), projectGroupName);
    }
  }
  if (has(capDestinationFolder)) addIntAttribute(out, "destinationfolderid", destinationFolderId);
  if (has(capOverwriteRule)) {
    addIntAttribute(out, "overwrite", overwriteSettingOf(overwriteRule));
    out.addAttribute(QStringLiteral("overwriteversion"), versionSuffix);
  }
  if (altDestinationFolderId != noFolderId) addIntAttribute(out, "altdestinationfolderid", altDestinationFolderId);
  if (kind() <= actionXmlToQuorvane) {
    addIntAttribute(out, "quorvaneflowx", flowx);
    addIntAttribute(out, "quorvaneflowy", flowy);
  }
  if (has(capPageNumberPosition)) {
    addIntAttribute(out, "left", pnLeft ? 1 : 0);
    addIntAttribute(out, "pnnumberforwards", pnNumberForwards ? 1 : 0);
    out.addAttribute(QStringLiteral("pnto"), positionText(pnTo, pnToText));
    addIntAttribute(out, "pnforward", pnForward ? 1 : 0);
  }
  if (has(capPageNumberFrom)) out.addAttribute(QStringLiteral("pnfrom"), positionText(pnFrom, pnFromText));
  addIntAttribute(out, "setstatus", setStatus);
  out.addBoolAttribute(QStringLiteral("statusdbcheck"), statusDbCheck);
  if (pageNumberLength != -1) addIntAttribute(out, "pagenumlength", pageNumberLength);
  if (enableStatusWait) {
    out.addBoolAttribute(QStringLiteral("enablestatuswait"), true);
    addIntAttribute(out, "statuswaitid", statusWaitId);
    addIntAttribute(out, "waittimeout", waitTimeout);
    addIntAttribute(out, "waittimeoutresult", waitTimeoutResult);
  }
  actions::writeAttributes(out, notification);
  addIntAttribute(out, "uploadmetadata", metadataMode);
  out.addBoolAttribute(QStringLiteral("uploademptymeta"), uploadEmptyMeta);
  out.addBoolAttribute(QStringLiteral("resetdbcounter"), resetDbCounter);
  out.addBoolAttribute(QStringLiteral("increasedbcounter"), increaseDbCounter);
  addIdListAttribute(out, "metaids", metaIds);
  if (hasRenameRules()) {
    addIntAttribute(out, "moveinsertprojectcode", moveInsertProjectCode ? 1 : 0);
    addIntAttribute(out, "renamecounter", renameCounter);
  }
  actions::writeAttributes(out, keptAttributes);
  out.add(">\n");
}

void ActionNode::writeChildren(CSave& out) const {
  if (hasRenameRules()) {
    out.add("<renamerules>\n");
    for (const renameRuleStruct& rule : renameRules) rule.writeXML(out);
    out.add("</renamerules>\n");
  }
  if (destinationPrefixes) destinationPrefixes->writeXML(out, "prefixes");
  statusPrefixes.writeXML(out, "statusprefixes");
  for (const auto& child : otherChildren) writeKept(out, child);
}

}  // namespace actions
