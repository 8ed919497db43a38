// The table of action kinds, the creation of an action from its kind or
// from its settings-file type name, and the settings reader's action hook.
#pragma once

#include "actions/ActionNode.h"

struct SettingsHooks;

namespace actions {

constexpr int actionKindCount = 10;

// The constant description of a kind (0..9).
const ActionNode::KindInfo& kindInfo(int kind);
// The kind whose type name matches ignoring case; -1 when none.
int kindFromTypeName(const QString& typeName);

// A new action with the defaults of its kind: kinds 0 and 3 copy, kind 3
// without waiting for a status; nullptr for an unknown kind.
std::unique_ptr<ActionNode> createAction(int kind);
std::unique_ptr<ActionNode> createAction(const QString& typeName);

// Builds the action an <action> element describes, as the settings reader
// does: the kind from `type` (kind 3 waits for a status when `waitstatusid` is
// present), then its readXML. An unknown type gives nullptr and a log line.
std::unique_ptr<ActionNode> readAction(const _xmlNode* element, const ActionElementContext& context);

// Lets a settings file build real actions from its `action` elements
// (readAction), registering the metadata-field ids they name that the field
// list lacks. Start-up calls it for
// the hooks of every settings file the program reads (the engine's, a flow
// command's).
void installActionReader(SettingsHooks& hooks);

}  // namespace actions
