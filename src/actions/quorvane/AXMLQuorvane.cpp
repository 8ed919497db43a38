/*
 * Reads and writes the settings of the XML action and keeps its extra folder link in step with the
 * flow model. The folder is held as an id for storage and as a pointer for use: linkKind goes from
 * id to pointer, refreshKindIds back again. The reader also accepts older attribute names, which
 * the writer no longer produces.
 */
#include "actions/quorvane/AXMLQuorvane.h"

#include "actions/ActionFactory.h"
#include "actions/ActionNodeXml.h"
#include "model/xml/CSave.h"

namespace actions {

AXMLQuorvane::AXMLQuorvane() : ActionNode(kindInfo(actionXmlToQuorvane), false) {
  setStatus = 1;
  setProjectGroup = 1;
}

void AXMLQuorvane::readKindAttributes(ElementAttributes& a, const ActionElementContext& context) {
  // Older files: `storeitemcode` stands for option 0 and the other options
  // and the "when it exists" settings were not stored yet.
  if (a.has(QStringLiteral("storeitemcode"))) {
    // Options 1 to 5 keep their present values in this branch, so in a new action
    // checkExistingStatus stays true.
    options[storeItemCode] = a.isOne(QStringLiteral("storeitemcode"));
    a.discard({"option0", "option1", "option2", "option3", "option4", "option5", "oldstatusid", "olddestfolderid"});
  } else {
    for (int i = 0; i < optionCount; ++i) options[i] = a.isOne(QStringLiteral("option%1").arg(i));
    oldStatusId = a.number(QStringLiteral("oldstatusid"));
    oldDestFolderId = readFolderId(a, QStringLiteral("olddestfolderid"), context);
  }
  // This comes after the loop on purpose: when present, it overrides what option1 has just set.
  if (a.has(QStringLiteral("statuscheckexisting"))) options[checkExistingStatus] = a.isOne(QStringLiteral("statuscheckexisting"));
  setPc = a.number(QStringLiteral("setpc"));
  if (setPc != 0) flags &= ~capNoProjectCodeTemplate;
  setItemCode = a.number(QStringLiteral("setitemcode"));
  if (const auto v = a.take(QStringLiteral("stylesheettype"))) {
    styleSheetType = leadingNumber(*v);
    a.discard({"stylesheet", "externalxsl"});
  } else {
    const bool internal = a.isOne(QStringLiteral("stylesheet"));
    const bool external = a.isOne(QStringLiteral("externalxsl"));
    // Without stylesheet the type is 0 whatever externalxsl says; stylesheet alone gives 1, both
    // together give 2.
    styleSheetType = !internal ? 0 : external ? 2 : 1;
  }
  styleSheetFile = a.text(QStringLiteral("stylesheetfile"));
  // Parsing with 64 bits keeps ids above 2147483647, which a signed 32-bit number cannot hold.
  // Text that is no number gives 0.
  styleId = static_cast<unsigned>(a.text(QStringLiteral("styleid")).toLongLong());
  a.idList(QStringLiteral("storeids"), storeIds, maxIdListLength);
  a.idList(QStringLiteral("uploadids"), uploadIds, maxIdListLength);
  // Both are the same settings as options 4 and 5; older files that carry
  // only the option keep it.
  if (a.has(QStringLiteral("noxmlupload"))) options[noXmlUpload] = a.isOne(QStringLiteral("noxmlupload"));
  createProjectGroup = a.isOne(QStringLiteral("createprojectgroup"));
  if (a.has(QStringLiteral("ignoreemptyxsloutput"))) {
    options[ignoreEmptyXslOutput] = a.isOne(QStringLiteral("ignoreemptyxsloutput"));
  }
  a.idList(QStringLiteral("dbids"), metaIds, maxIdListLength);
}

unsigned AXMLQuorvane::writeAttributes(CSave& out) const {
  // The number in the attribute name is the position in the Option enum, so reordering the enum
  // would change the meaning of stored flows.
  for (int i = 0; i < optionCount; ++i) out.add(" option%i=\"%i\" ", i, options[i] ? 1 : 0);
  addIntAttribute(out, "setpc", setPc);
  addIntAttribute(out, "setitemcode", setItemCode);
  addIntAttribute(out, "stylesheettype", styleSheetType);
  out.addAttribute(QStringLiteral("stylesheetfile"), styleSheetFile);
  addIntAttribute(out, "styleid", styleId);
  addIntAttribute(out, "oldstatusid", oldStatusId);
  addIntAttribute(out, "olddestfolderid", oldDestFolderId);
  addIdListAttribute(out, "storeids", storeIds);
  addIdListAttribute(out, "uploadids", uploadIds);
  // Options 4 and 5 are stored twice, by number and by name; on reading, the named attribute wins.
  out.addBoolAttribute(QStringLiteral("noxmlupload"), options[noXmlUpload]);
  out.addBoolAttribute(QStringLiteral("createprojectgroup"), createProjectGroup);
  out.addBoolAttribute(QStringLiteral("ignoreemptyxsloutput"), options[ignoreEmptyXslOutput]);
  return 0;
}

ActionFolderLinks AXMLQuorvane::folderLinks() const {
  ActionFolderLinks links = ActionNode::folderLinks();
  links.ownTarget = oldDestFolder;
  return links;
}

// The three lists are joined without removing duplicates, so an id listed in two of them appears
// twice.
std::vector<int> AXMLQuorvane::metadataFieldIds() const {
  std::vector<int> ids = metaIds;
  ids.insert(ids.end(), storeIds.begin(), storeIds.end());
  ids.insert(ids.end(), uploadIds.begin(), uploadIds.end());
  return ids;
}

void AXMLQuorvane::linkKind(FlowModel& model) { oldDestFolder = folderOfId(model, oldDestFolderId); }

void AXMLQuorvane::refreshKindIds() { oldDestFolderId = idOfFolder(oldDestFolder, oldDestFolderId); }

void AXMLQuorvane::replaceKindFolder(const FolderNode& gone, FolderNode& replacement) {
  // Without this the pointer would go on naming the folder being replaced.
  if (oldDestFolder == &gone) oldDestFolder = &replacement;
}

}  // namespace actions
