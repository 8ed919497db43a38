// The <action> element: the attributes and child elements every kind
// shares, around the kind's own part (ActionNode::readKindAttributes and
// ActionNode::writeAttributes). Reading keeps ids as read; the action links
// them into the model afterwards (ActionNode::linkAfterRead).
#pragma once

#include <QString>

class CSave;
struct ActionElementContext;
struct _xmlNode;

namespace actions {

class ActionNode;
class ElementAttributes;

// Reads the element's attributes and its child elements into `action`.
void readActionXml(ActionNode& action, const _xmlNode* element, const ActionElementContext& context);
// Reads the attributes alone (elements assembled in memory).
void readActionAttributes(ActionNode& action, ElementAttributes& attributes, const ActionElementContext& context);
// Appends the whole element: the start tag in the fixed attribute order (the
// kind's own attributes after `statusid`), the rename rules, the destination
// and status prefix lists, the kept children and `</action>`.
void writeActionXml(const ActionNode& action, CSave& out);

// A folder id attribute: ids outside the folders read so far stand for no
// folder.
int readFolderId(ElementAttributes& attributes, const QString& name, const ActionElementContext& context);

}  // namespace actions
