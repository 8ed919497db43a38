// The elements of a flow that nothing connects: what leaves a flow before
// the diagram shows it again (back from the trees, or another flow chosen in
// the flow tree). Toolkit-free; GUI thread only, processing stopped.
#pragma once

class FlowNode;

namespace gui {

// For each child of `container` from the last: a flow is handled in turn; a
// folder without templates and virtual actions leaves it (and its flow link).
void removeUnconnectedNodes(FlowNode& container);

}  // namespace gui
