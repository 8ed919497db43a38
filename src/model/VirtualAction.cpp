/*
 * A flow node that joins a source folder to a destination folder within a group and writes itself
 * as one XML element. The source is held as the node's `parent`.
 */
#include "model/VirtualAction.h"

#include "model/FlowGroup.h"
#include "model/FolderNode.h"
#include "model/XmlText.h"
#include "platform/Format.h"

virtualAction::virtualAction(FolderNode& source, FolderNode* destination, FlowGroup* flow)
    : FlowNode(nodeTypeVirtualAction), destination(destination), flow(flow) {
  parent = &source;
}

// Makes no new node: the first member stays null and the second points to this one.
NodeCopy virtualAction::duplicate(FlowModel&, const DuplicateOptions&) const {
  return {nullptr, const_cast<virtualAction*>(this)};
}

QString virtualAction::getInfoText() const {
  return needfile ? name + QStringLiteral(" requires output file") : name;
}

// The unchecked cast relies on `parent` staying the folder given to the constructor.
FolderNode* virtualAction::source() const { return static_cast<FolderNode*>(parent); }

void virtualAction::writeXML(QString& text) const {
  text += QStringLiteral("<virtualaction");
  // An absent destination, source or group is written as id 0.
  writeIntAttribute(text, u"destid", destination ? destination->id : 0);
  writeIntAttribute(text, u"sourceid", source() ? source()->id : 0);
  writeIntAttribute(text, u"groupid", flow ? flow->id : 0);
  writeBoolAttribute(text, u"needfile", needfile);
  writeAttribute(text, u"text", name);
  writePosition(text);
  text += platform::formatText("flowpt1x=\"%i\" flowpt1y=\"%i\" flowpt2x=\"%i\" flowpt2y=\"%i\"/>\n", flowpt1x,
                               flowpt1y, flowpt2x, flowpt2y);
}
