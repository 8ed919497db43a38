#include "actions/ActionNode.h"

#include "app/CWException.h"
#include "model/CSave.h"
#include "model/XmlText.h"

#include <QStringList>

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
void readPosition(ElementAttributes& attributes, const QString& name, int& position, QString& text) {
  const auto value = attributes.take(name);
  if (!value) return;
  text = *value;
  const auto n = exactNumber(*value);
  position = n ? *n - 1 : -1;
}

QString positionText(int position, const QString& text) {
  return position >= 0 ? QString::number(position + 1) : text;
}

}  // namespace

int folderIdInRange(int id, int folderCount) {
  if (id < 1) return noFolderId;
  if (folderCount >= 0 && id > folderCount) return noFolderId;
  return id;
}

ActionNode::ActionNode(const KindInfo& info, bool copyFlag)
    : label(QString::fromLatin1(info.label)), isCopy(copyFlag), flags(info.flags), kind(info.kind), info_(info) {
  statusPrefixes.name = QStringLiteral("statusprefixes");
  statusPrefixes.isList = true;
  renameRules.name = QStringLiteral("renamerules");
  renameRules.isList = true;
  if (hasCapability(capDestinationPrefixes) && info.prefixListKind != noPrefixList) {
    createDestinationPrefixes(info.prefixListKind);
  }
  nodeName = QString::fromLatin1(info.displayName);
  if (info.altDisplayName) applyCopyFlag(copyFlag);
}

void ActionNode::applyCopyFlag(bool copyFlag) {
  isCopy = copyFlag;
  nodeName = QString::fromLatin1(copyFlag || !info_.altDisplayName ? info_.displayName : info_.altDisplayName);
  label = copyFlag ? QStringLiteral("Copy") : QStringLiteral("Move");
}

void ActionNode::createDestinationPrefixes(int listKind) {
  // An empty list as the prefix-list writer writes it.
  destinationPrefixes = KeptElement{QStringLiteral("prefixes"),
                                    {{QStringLiteral("useprefix"), QStringLiteral("0")},
                                     {QStringLiteral("synchronizelist"), QString()},
                                     {QStringLiteral("usedefaultprefix"), QStringLiteral("0")},
                                     {QStringLiteral("enablesynchronize"), QStringLiteral("0")}},
                                    {},
                                    true};
  destinationPrefixListKind = listKind;
}

std::unique_ptr<ActionNode> ActionNode::duplicate() const {
  auto action = create();
  action->copy(*this);
  return action;
}

[[noreturn]] void ActionNode::failNotAvailable() const {
  throwFW("The action \"%s\" is not available yet", QString::fromLatin1(info_.displayName));
}

int ActionNode::folderReference(ElementAttributes& attributes, const QString& name, const ActionReadContext& context) {
  return folderIdInRange(attributes.number(name), context.folderCount);
}

void ActionNode::readXML(xmlNodePtr element, const ActionReadContext& context) {
  ElementAttributes attributes(element);
  readXML(attributes, context);
  readChildren(element);
}

void ActionNode::readXML(ElementAttributes& attributes, const ActionReadContext& context) {
  readBeforeCommon(attributes);
  readCommon(attributes, context);
  readKindAttributes(attributes, context);
  attributes.take(QStringLiteral("type"));
  otherAttributes = attributes.takeRest();
}

void ActionNode::readCommon(ElementAttributes& a, const ActionReadContext& context) {
  if (const auto v = a.take(QStringLiteral("priority"))) priority = leadingNumber(*v);
  flowX = a.number(QStringLiteral("flowx")) + context.positionOffset;
  flowY = a.number(QStringLiteral("flowy")) + context.positionOffset;
  itemDescription = a.text(QStringLiteral("itemdescription"));
  iconPath = a.text(QStringLiteral("iconpath"));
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
  if (kind == kindAddProject && setProjectGroup == 0) setProjectGroup = 1;
  destinationFolder = folderReference(a, QStringLiteral("destinationfolderid"), context);
  if (hasCapability(capOverwriteRule)) {
    overwrite = a.number(QStringLiteral("overwrite"));
    if (overwrite > 5) overwrite = 1;
    if (const auto v = a.take(QStringLiteral("overwriteversion"))) overwriteVersion = v->left(100);
  } else {
    a.discard({"overwrite", "overwriteversion"});
  }
  altDestinationFolder = folderReference(a, QStringLiteral("altdestinationfolderid"), context);
  if (const auto v = a.take(QStringLiteral("projectgroup_id"))) projectGroupId = leadingNumber(*v);
  projectGroupName = a.text(QStringLiteral("projectgroupname"));
  pnLeft = a.isOne(QStringLiteral("left"));
  pnNumberForwards = pnLeft;
  if (a.has(QStringLiteral("pnnumberforwards"))) pnNumberForwards = a.isOne(QStringLiteral("pnnumberforwards"));
  readPosition(a, QStringLiteral("pnfrom"), pnFrom, pnFromText);
  readPosition(a, QStringLiteral("pnto"), pnTo, pnToText);
  if (const auto v = a.take(QStringLiteral("pagenumlength"))) pageNumberLength = leadingNumber(*v);
  pnForward = a.notZero(QStringLiteral("pnforward"));
  numberForwards = a.isOne(QStringLiteral("numberforwards"));
  readLegacyPrefixBlock(a);
  statusWait = a.isOne(QStringLiteral("enablestatuswait"));
  if (statusWait) {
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
  if (kind <= kindXMLQuorvane) {
    if (a.has(QStringLiteral("quorvaneflowx"))) flowX = a.number(QStringLiteral("quorvaneflowx")) + context.positionOffset;
    if (a.has(QStringLiteral("quorvaneflowy"))) flowY = a.number(QStringLiteral("quorvaneflowy")) + context.positionOffset;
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
  if (kind == kindPrefix && !usePrefix) flags |= capDestinationFolder;
  removePrefix = isOne("removeprefix");
}

void ActionNode::readChildren(xmlNodePtr element) {
  for (xmlNodePtr child = element->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    KeptElement kept = KeptElement::fromNode(child);
    kept.isList = kept.name == QLatin1String("renamerules") || kept.name == QLatin1String("prefixes") ||
                  kept.name == QLatin1String("statusprefixes");
    if (kept.name == QStringLiteral("renamerules")) {
      renameRules = std::move(kept);
    } else if (kept.name == QStringLiteral("prefixes") && destinationPrefixes) {
      // A distribution without prefixes delivers to its destination folder.
      const auto used = std::find(kept.attributes.begin(), kept.attributes.end(),
                                  XmlAttribute{QStringLiteral("useprefix"), QStringLiteral("1")});
      if (kind == kindPrefix && used == kept.attributes.end()) flags |= capDestinationFolder;
      destinationPrefixes = std::move(kept);
    } else if (kept.name == QStringLiteral("statusprefixes")) {
      statusPrefixes = std::move(kept);
    } else {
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
  if (flowX != 0 || flowY != 0) out.add(" flowx=\"%i\" flowy=\"%i\"", flowX, flowY);
  out.addAttribute(QStringLiteral("itemdescription"), itemDescription);
  if (!iconPath.isEmpty()) out.addAttribute(QStringLiteral("iconpath"), iconPath);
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
  if (has(capDestinationFolder)) addIntAttribute(out, "destinationfolderid", destinationFolder);
  if (has(capOverwriteRule)) {
    addIntAttribute(out, "overwrite", overwrite);
    out.addAttribute(QStringLiteral("overwriteversion"), overwriteVersion);
  }
  if (altDestinationFolder != noFolderId) addIntAttribute(out, "altdestinationfolderid", altDestinationFolder);
  if (kind <= kindXMLQuorvane) {
    addIntAttribute(out, "quorvaneflowx", flowX);
    addIntAttribute(out, "quorvaneflowy", flowY);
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
  if (statusWait) {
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
  actions::writeAttributes(out, otherAttributes);
  out.add(">\n");
}

void ActionNode::writeChildren(CSave& out) const {
  if (hasRenameRules()) renameRules.write(out);
  if (destinationPrefixes) destinationPrefixes->write(out);
  // An empty status list that is neither used nor synchronised is not written.
  const auto isSet = [this](const char* name) {
    for (const auto& a : statusPrefixes.attributes) {
      if (a.name == QLatin1String(name)) return a.value == QStringLiteral("1");
    }
    return false;
  };
  if (!statusPrefixes.children.empty() || isSet("useprefix") || isSet("enablesynchronize")) statusPrefixes.write(out);
  for (const auto& child : otherChildren) child.write(out);
}

}  // namespace actions
