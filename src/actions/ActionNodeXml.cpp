/*
 * Converts an action between its XML element and the in-memory node. Reading works by consumption:
 * attributes are taken out of an ElementAttributes by the kind's early hook, the shared reader and
 * the kind's own reader in turn, and what is left over is stored with the action so that writing
 * can put it back. Child elements follow the same idea, with recognised ones parsed and others
 * kept. Order matters in both directions: attributes read later override settings made by earlier
 * ones, and the start tag has to be complete before a child is written.
 */
#include "actions/ActionNodeXml.h"

#include "actions/ActionNode.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"
#include "model/xml/XmlText.h"

#include <QStringList>

#include <libxml/tree.h>

namespace actions {
namespace {

// Decides which attributes readCommon moves into action.notification, from where writeCommon puts
// them back without interpreting them. The list is built on the first call and shared afterwards.
const QStringList& notificationNames() {
  static const QStringList names{QStringLiteral("notificationfilename"), QStringLiteral("notificationfolderid"),
                                 QStringLiteral("enablesmsnotification"), QStringLiteral("smsto"),
                                 QStringLiteral("smsmessage")};
  return names;
}

// A position attribute pair: the text as written and, when it is a number n,
// the 0-based position n-1.
void readPagePosition(ElementAttributes& attributes, const QString& name, int& position, QString& text) {
  // A missing attribute leaves both outputs as they were, so the action's defaults stand.
  const auto value = attributes.take(name);
  if (!value) return;
  text = *value;
  // "3" gives position 2 and text "3". "0" gives -1, the same as text that is no number, and then
  // the text alone carries the value.
  const auto n = exactNumber(*value);
  position = n ? *n - 1 : -1;
}

// Inverse of readPagePosition: position 2 is written as "3", and a negative position falls back to
// the stored text, so a value that is no number survives a load and save. While the position is 0
// or more it wins, and changing the text alone does not show in the output.
QString positionText(int position, const QString& text) {
  return position >= 0 ? QString::number(position + 1) : text;
}

// Older files keep prefix entries as numbered attributes of the action. The
// entries themselves stay in the element's kept attributes until prefix lists
// are records of their own; here only what they mean for the action's own
// settings is taken over.
void readLegacyPrefixBlock(ActionNode& action, ElementAttributes& a) {
  // `numfolders` marks the older form. Without it the action keeps its settings as they are,
  // removePrefix included.
  if (!a.has(QStringLiteral("numfolders"))) return;
  const auto isOne = [&a](const char* name) { return a.peek(QString::fromLatin1(name)) == QStringLiteral("1"); };
  const bool usePrefix = isOne("useprefix");
  // The fixed group is tested after the prefix list and therefore wins: with both `useprefix` and
  // `insertprojectgroup` at "1", setProjectGroup ends as 1, not 2.
  if (usePrefix && action.hasCapability(capSetsProjectGroup)) action.setProjectGroup = 2;
  if (isOne("insertprojectgroup")) action.setProjectGroup = 1;
  // The bit makes writeCommon emit `destinationfolderid`, which a distribution needs once no
  // prefix picks the target.
  if (action.kind() == actionPrefix && !usePrefix) action.flags |= capDestinationFolder;
  action.removePrefix = isOne("removeprefix");
}

void readCommon(ActionNode& action, ElementAttributes& a, const ActionElementContext& context) {
  // Two reading styles are mixed below. A field set inside `if (take)` keeps its previous value
  // when the attribute is absent, while one assigned directly is overwritten in either case.
  if (const auto v = a.take(QStringLiteral("priority"))) action.priority = leadingNumber(*v);
  // No position stays none (0, 0), as for every element.
  action.flowx = a.number(QStringLiteral("flowx"));
  action.flowy = a.number(QStringLiteral("flowy"));
  if (action.flowx != 0 || action.flowy != 0) {
    // Either coordinate being set moves both: with an offset of 100, (0, 40) becomes (100, 140).
    action.flowx += context.positionOffset;
    action.flowy += context.positionOffset;
  }
  action.itemdescription = a.text(QStringLiteral("itemdescription"));
  action.iconpath = a.text(QStringLiteral("iconpath"));
  static const char* const pointNames[] = {"flowpt1x", "flowpt1y", "flowpt2x", "flowpt2y"};
  for (int i = 0; i < 4; ++i) {
    const int value = a.number(QString::fromLatin1(pointNames[i]));
    // Unlike flowx and flowy, each coordinate is tested alone: with an offset of 100, 40 becomes
    // 140 but a 0 stays 0 even when its partner is set.
    action.flowPoints[i] = value != 0 ? value + context.positionOffset : 0;
  }
  if (const auto v = a.take(QStringLiteral("statusid"))) {
    action.statusId = leadingNumber(*v);
  } else {
    action.statusId = context.templateStatusId;
  }
  // -1 stands for no status, -2 for an id whose index has yet to be looked up. writeCommon tests
  // for -1, so an id is still written while its index is -2.
  action.statusIndex = action.statusId == -1 ? -1 : -2;
  // "0" means copy; an absent attribute compares unequal and so counts as move.
  if (action.altDisplayName()) action.applyCopyFlag(a.take(QStringLiteral("move")) == QStringLiteral("0"));
  else a.discard({"move"});
  if (const auto v = a.take(QStringLiteral("displaynam"))) action.label = *v;
  if (const auto v = a.take(QStringLiteral("setstatus"))) action.setStatus = leadingNumber(*v);
  action.statusDbCheck = a.isOne(QStringLiteral("statusdbcheck"));
  if (const auto v = a.take(QStringLiteral("setprojectgroup"))) action.setProjectGroup = leadingNumber(*v);
  // Raises an explicit "0" as well as a missing value. The legacy block further down can still
  // change the result.
  if (action.kind() == actionAddProject && action.setProjectGroup == 0) action.setProjectGroup = 1;
  action.destinationFolderId = readFolderId(a, QStringLiteral("destinationfolderid"), context);
  if (action.hasCapability(capOverwriteRule)) {
    action.overwriteRule = overwriteModeFromSetting(a.number(QStringLiteral("overwrite")));
    if (const auto v = a.take(QStringLiteral("overwriteversion"))) action.versionSuffix = v->left(100);
  } else {
    a.discard({"overwrite", "overwriteversion"});
  }
  action.altDestinationFolderId = readFolderId(a, QStringLiteral("altdestinationfolderid"), context);
  if (const auto v = a.take(QStringLiteral("projectgroup_id"))) action.projectGroupId = leadingNumber(*v);
  action.projectGroupName = a.text(QStringLiteral("projectgroupname"));
  action.pnLeft = a.isOne(QStringLiteral("left"));
  // `left` supplies the default: left="1" alone also turns on pnNumberForwards, and an explicit
  // pnnumberforwards="0" turns it off again.
  action.pnNumberForwards = action.pnLeft;
  if (a.has(QStringLiteral("pnnumberforwards"))) action.pnNumberForwards = a.isOne(QStringLiteral("pnnumberforwards"));
  readPagePosition(a, QStringLiteral("pnfrom"), action.pnFrom, action.pnFromText);
  readPagePosition(a, QStringLiteral("pnto"), action.pnTo, action.pnToText);
  if (const auto v = a.take(QStringLiteral("pagenumlength"))) action.pageNumberLength = leadingNumber(*v);
  action.pnForward = a.notZero(QStringLiteral("pnforward"));
  action.numberForwards = a.isOne(QStringLiteral("numberforwards"));
  // Has to follow the reading of `setprojectgroup`, because the older block overrides it:
  // setprojectgroup="0" with insertprojectgroup="1" ends as 1.
  readLegacyPrefixBlock(action, a);
  action.enableStatusWait = a.isOne(QStringLiteral("enablestatuswait"));
  if (action.enableStatusWait) {
    action.statusWaitId = a.number(QStringLiteral("statuswaitid"));
    if (const auto v = a.take(QStringLiteral("waittimeout"))) action.waitTimeout = leadingNumber(*v);
    if (const auto v = a.take(QStringLiteral("waittimeoutresult"))) action.waitTimeoutResult = leadingNumber(*v);
  } else {
    // With waiting off, the values in the file are dropped rather than left over, so they do not
    // return through keptAttributes on the next save.
    a.discard({"statuswaitid", "waittimeout", "waittimeoutresult"});
  }
  action.statusWaitIndex = action.statusWaitId == -1 ? -1 : -2;
  action.renameCounter = a.number(QStringLiteral("renamecounter"));
  action.moveInsertProjectCode = a.isOne(QStringLiteral("moveinsertprojectcode"));
  // The notification record's own attributes, and its older form, which
  // belongs to the action's status settings.
  action.notification = a.takeWhere([](const QString& name) { return notificationNames().contains(name); });
  // These older names are read after `setstatus`, `statusdbcheck` and `statusid` and replace their
  // results, so this block must stay below them.
  if (a.take(QStringLiteral("enablenotificationcreate")) == QStringLiteral("1")) action.setStatus = 1;
  if (a.has(QStringLiteral("notificationalwayssetstatus"))) action.statusDbCheck = a.isOne(QStringLiteral("notificationalwayssetstatus"));
  if (const auto v = a.take(QStringLiteral("notificationstatusid"))) {
    action.statusId = leadingNumber(*v);
    // The index was derived from the earlier id and must be derived again: statusid="5" followed
    // by notificationstatusid="-1" has to end with -1 in both fields, or writeCommon would emit
    // the id.
    action.statusIndex = action.statusId == -1 ? -1 : -2;
  }
  action.metadataMode = a.number(QStringLiteral("uploadmetadata"));
  a.idList(QStringLiteral("metaids"), action.metaIds, maxIdListLength);
  action.uploadEmptyMeta = a.isOne(QStringLiteral("uploademptymeta"));
  action.resetDbCounter = a.isOne(QStringLiteral("resetdbcounter"));
  action.increaseDbCounter = a.isOne(QStringLiteral("increasedbcounter"));
  // Relies on the numeric order of the kinds. If either attribute is present, the pair replaces
  // flowx and flowy completely: with an offset of 100, (0, 50) gives (100, 150), and (0, 0) clears
  // a position read earlier.
  if (action.kind() <= actionXmlToQuorvane) {
    if (a.has(QStringLiteral("quorvaneflowx")) || a.has(QStringLiteral("quorvaneflowy"))) {
      const int x = a.number(QStringLiteral("quorvaneflowx"));
      const int y = a.number(QStringLiteral("quorvaneflowy"));
      const bool placed = x != 0 || y != 0;
      action.flowx = placed ? x + context.positionOffset : 0;
      action.flowy = placed ? y + context.positionOffset : 0;
    }
  } else {
    a.discard({"quorvaneflowx", "quorvaneflowy"});
  }
}

void readChildren(ActionNode& action, const _xmlNode* element, const ActionElementContext& context) {
  const auto named = [](const xmlNode* node, const char* name) {
    return xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
  };
  for (const xmlNode* child = element->children; child; child = child->next) {
    // Skips the whitespace text and comments that libxml2 keeps as sibling nodes.
    if (child->type != XML_ELEMENT_NODE) continue;
    if (named(child, "renamerules")) {
      // Assigned, not appended: if the element occurs twice, the last one stands.
      action.renameRules = readRuleElements(child, QStringLiteral("Action %1: ").arg(action.name));
    } else if (named(child, "prefixes") && action.destinationPrefixes) {
      action.destinationPrefixes->readXML(child, context.positionOffset, context.folderCount);
      // A distribution without prefixes delivers to its destination folder.
      if (action.kind() == actionPrefix && !action.destinationPrefixes->usePrefix) action.flags |= capDestinationFolder;
    } else if (named(child, "statusprefixes")) {
      action.statusPrefixes.readXML(child, context.positionOffset, context.folderCount);
    } else {
      KeptElement kept = KeptElement::fromNode(child);
      // A `prefixes` element gets here when the action has no destination list to read it into.
      kept.isList = kept.name == QLatin1String("renamerules") || kept.name == QLatin1String("prefixes");
      action.otherChildren.push_back(std::move(kept));
    }
  }
}

void writeCommon(const ActionNode& action, CSave& out) {
  // Leaves the tag open; until the closing ">" at the end of this function, only attributes may be
  // written. Coordinates go out as held in memory, with any offset from reading already included.
  out.add("<action displaynam=\"%s\" type=\"%s\" priority=\"%i\" flowpt1x=\"%i\" flowpt1y=\"%i\" flowpt2x=\"%i\" flowpt2y=\"%i\" ",
          xmlEscapeCopy(action.label, false), QString::fromLatin1(action.typeName()), action.priority, action.flowPoints[0], action.flowPoints[1],
          action.flowPoints[2], action.flowPoints[3]);
  if (action.flowx != 0 || action.flowy != 0) out.add(" flowx=\"%i\" flowy=\"%i\"", action.flowx, action.flowy);
  out.addAttribute(QStringLiteral("itemdescription"), action.itemdescription);
  if (!action.iconpath.isEmpty()) out.addAttribute(QStringLiteral("iconpath"), action.iconpath);
  if (action.statusIndex != -1) addIntAttribute(out, "statusid", action.statusId);
  // This call does two jobs: it writes the kind's own attributes and returns the capability bits
  // which, joined with the flags, select the shared attributes below. Calling it again would write
  // the kind's attributes twice.
  const unsigned written = action.flags | action.writeAttributes(out);
  const auto has = [written](unsigned bit) { return (written & bit) != 0; };
  if (has(capSetsProjectGroup)) {
    addIntAttribute(out, "setprojectgroup", action.setProjectGroup);
    if (action.projectGroupId != -1) {
      addIntAttribute(out, "projectgroup_id", action.projectGroupId);
      if (!action.projectGroupName.isEmpty()) out.addAttribute(QStringLiteral("projectgroupname"), action.projectGroupName);
    }
  }
  if (has(capDestinationFolder)) addIntAttribute(out, "destinationfolderid", action.destinationFolderId);
  if (has(capOverwriteRule)) {
    addIntAttribute(out, "overwrite", overwriteSettingOf(action.overwriteRule));
    out.addAttribute(QStringLiteral("overwriteversion"), action.versionSuffix);
  }
  // Depends on the value, not on a capability bit as `destinationfolderid` does.
  if (action.altDestinationFolderId != noFolderId) addIntAttribute(out, "altdestinationfolderid", action.altDestinationFolderId);
  if (action.kind() <= actionXmlToQuorvane) {
    // Repeats the position under the names that take precedence on reading, including (0, 0),
    // which `flowx` and `flowy` leave out.
    addIntAttribute(out, "quorvaneflowx", action.flowx);
    addIntAttribute(out, "quorvaneflowy", action.flowy);
  }
  if (has(capPageNumberPosition)) {
    addIntAttribute(out, "left", action.pnLeft ? 1 : 0);
    addIntAttribute(out, "pnnumberforwards", action.pnNumberForwards ? 1 : 0);
    out.addAttribute(QStringLiteral("pnto"), positionText(action.pnTo, action.pnToText));
    addIntAttribute(out, "pnforward", action.pnForward ? 1 : 0);
  }
  if (has(capPageNumberFrom)) out.addAttribute(QStringLiteral("pnfrom"), positionText(action.pnFrom, action.pnFromText));
  addIntAttribute(out, "setstatus", action.setStatus);
  out.addBoolAttribute(QStringLiteral("statusdbcheck"), action.statusDbCheck);
  if (action.pageNumberLength != -1) addIntAttribute(out, "pagenumlength", action.pageNumberLength);
  if (action.enableStatusWait) {
    out.addBoolAttribute(QStringLiteral("enablestatuswait"), true);
    addIntAttribute(out, "statuswaitid", action.statusWaitId);
    addIntAttribute(out, "waittimeout", action.waitTimeout);
    addIntAttribute(out, "waittimeoutresult", action.waitTimeoutResult);
  }
  actions::writeAttributes(out, action.notification);
  addIntAttribute(out, "uploadmetadata", action.metadataMode);
  out.addBoolAttribute(QStringLiteral("uploademptymeta"), action.uploadEmptyMeta);
  out.addBoolAttribute(QStringLiteral("resetdbcounter"), action.resetDbCounter);
  out.addBoolAttribute(QStringLiteral("increasedbcounter"), action.increaseDbCounter);
  addIdListAttribute(out, "metaids", action.metaIds);
  if (action.hasRenameRules()) {
    addIntAttribute(out, "moveinsertprojectcode", action.moveInsertProjectCode ? 1 : 0);
    addIntAttribute(out, "renamecounter", action.renameCounter);
  }
  // A name written above must have been taken or discarded on reading; otherwise it would appear
  // here a second time, and XML does not allow duplicate attributes.
  actions::writeAttributes(out, action.keptAttributes);
  out.add(">\n");
}

void writeChildren(const ActionNode& action, CSave& out) {
  if (action.hasRenameRules()) {
    out.add("<renamerules>\n");
    for (const renameRuleStruct& rule : action.renameRules) rule.writeXML(out);
    out.add("</renamerules>\n");
  }
  if (action.destinationPrefixes) action.destinationPrefixes->writeXML(out, "prefixes");
  action.statusPrefixes.writeXML(out, "statusprefixes");
  // Kept children come after the known ones wherever they stood in the source; their order among
  // themselves holds.
  for (const auto& child : action.otherChildren) writeKept(out, child);
}

}  // namespace

int readFolderId(ElementAttributes& attributes, const QString& name, const ActionElementContext& context) {
  return folderIdInRange(attributes.number(name), context.folderCount);
}

void readActionXml(ActionNode& action, const _xmlNode* element, const ActionElementContext& context) {
  ElementAttributes attributes(element);
  readActionAttributes(action, attributes, context);
  readChildren(action, element, context);
}

void readActionAttributes(ActionNode& action, ElementAttributes& attributes, const ActionElementContext& context) {
  action.readBeforeCommon(attributes);
  readCommon(action, attributes, context);
  action.readKindAttributes(attributes, context);
  // Taken and dropped, because writeCommon produces `type` from typeName(). Left in, it would come
  // back through keptAttributes as a duplicate.
  attributes.take(QStringLiteral("type"));
  // Must stay last: whatever has not been consumed by now counts as unknown and is preserved.
  action.keptAttributes = attributes.takeRest();
}

void writeActionXml(const ActionNode& action, CSave& out) {
  writeCommon(action, out);
  writeChildren(action, out);
  out.add("</action>\n");
}

}  // namespace actions
