// Where a metadata field id is used in a tree of flow nodes: an action's
// id lists, its "insert stored data" rename rules and the metadata look-ups
// of its prefix lists in use.
#pragma once

class FlowNode;

namespace actions {

// How many actions below `node` (or `node` itself) use the field `id`; with
// `remove` every such use is deleted (an id leaves its list, a rule or a
// prefix entry is deleted).
int metaIdUsage(FlowNode& node, int id, bool remove);

}  // namespace actions
