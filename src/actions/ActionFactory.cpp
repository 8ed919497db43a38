/*
 * Maps an action kind to its constant description and its class, and builds actions from settings
 * elements. The table supplies the flags, names and prefix-list kind that the action constructors
 * take through kindInfo. Reading runs from the element's type name to a kind number, then to a new
 * object with that kind's defaults, and finally to readActionXml, which fills it in. The installed
 * hook wraps this path and also registers the metadata fields the action names.
 */
#include "actions/ActionFactory.h"

#include "actions/ActionKinds.h"
#include "actions/ActionNodeXml.h"
#include "actions/quorvane/QuorvaneStatus.h"
#include "app/Logs.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/XmlString.h"

#include <libxml/tree.h>

namespace actions {
namespace {

// kind, flags, type name, display name, prefix-list kind, move name, label
const ActionNode::KindInfo kinds[actionKindCount] = {
    {0, 0x008, "MoveCopyQuorvane", "Copy to Quorvane", 7, "Move to Quorvane", "Copy"},
    {1, 0x200, "Publish", "Publish to Korvenda", 6, nullptr, "Publish"},
    {2, 0x601, "XML2Quorvane", "XML to Quorvane", 1, nullptr, "XML Export"},
    {3, 0x806, "MoveCopyFolder", "Copy to folder", 7, "Move to folder", "Copy"},
    {4, 0x006, "SplitFile", "Split PDF", 7, nullptr, "Split"},
    {5, 0xA0F, "AddProject", "Add New Quorvane Project", 1, nullptr, "Add project"},
    {6, 0x0CE, "CREO", "Creo file name add-on", 7, nullptr, "CREO"},
    {7, 0xA04, "Prefix", "Distribute to folder", 0, nullptr, "Distribute"},
    {8, 0x202, "Convert", "Convert file", 3, nullptr, "Convert"},
    {9, 0x206, "Import", "Import file", 0, nullptr, "Import"},
};

}  // namespace

// The number is used directly as the row index, so row order must match the kind numbers. Flags
// are ActionCapability bits: 0x806 in row 3 is capRenamePage, capOverwriteRule and
// capDestinationFolder together. Unlike createAction, an unknown kind throws here.
const ActionNode::KindInfo& kindInfo(int kind) {
  if (kind < 0 || kind >= actionKindCount) throw std::out_of_range("action kind");
  return kinds[kind];
}

int kindFromTypeName(const QString& typeName) { return actionKindOfTypeName(typeName); }

// A new kind needs a case here as well as a table row, because readAction dereferences the result
// for any kind its type name resolves to.
std::unique_ptr<ActionNode> createAction(int kind) {
  switch (kind) {
    case actionUploadQuorvane: return std::make_unique<AMoveCopyQuorvane>();
    case actionPublish: return std::make_unique<AKorvendaPublish>();
    case actionXmlToQuorvane: return std::make_unique<AXMLQuorvane>();
    case actionMoveCopyFolder: return std::make_unique<AMoveCopyFolder>();
    case actionSplitFile: return std::make_unique<ASplit>();
    case actionAddProject: return std::make_unique<AAddProject>();
    case actionCreo: return std::make_unique<ACreo>();
    case actionPrefix: return std::make_unique<APrefix>();
    case actionConvert: return std::make_unique<AConvert>();
    case actionImport: return std::make_unique<AImport>();
    default: return nullptr;
  }
}

// An unknown name becomes -1, which falls to the default case and gives nullptr.
std::unique_ptr<ActionNode> createAction(const QString& typeName) { return createAction(kindFromTypeName(typeName)); }

std::unique_ptr<ActionNode> readAction(const _xmlNode* element, const ActionElementContext& context) {
  const QString typeName = takeXmlString(xmlGetProp(element, reinterpret_cast<const xmlChar*>("type"))).value_or(QString());
  const int kind = kindFromTypeName(typeName);
  if (kind < 0) return nullptr;  // the settings reader says so
  std::unique_ptr<ActionNode> action;
  // The presence of the attribute decides, not its value. The variant is a constructor argument,
  // so it has to be known before readActionXml reads the attributes.
  if (kind == actionMoveCopyFolder && xmlHasProp(element, reinterpret_cast<const xmlChar*>("waitstatusid"))) {
    action = std::make_unique<AMoveCopyFolder>(true, true);
  } else {
    action = createAction(kind);
  }
  readActionXml(*action, element, context);
  return action;
}

void installActionReader(SettingsHooks& hooks) {
  hooks.readAction = [](const _xmlNode* element,
                        const ActionElementContext& context) -> std::unique_ptr<ActionNodeBase> {
    std::unique_ptr<ActionNode> action = readAction(element, context);
    // Runs after the element has been read, since the ids come from it. metadataFieldIds is
    // virtual, so a kind can add ids from lists of its own; without a field list, the action is
    // still returned.
    if (action && context.fields) {
      for (int id : action->metadataFieldIds()) context.fields->registerId(id);
    }
    return action;
  };
}

}  // namespace actions
