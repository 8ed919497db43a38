// The `virtualaction` element of the settings and flow files.
#include "model/flow/VirtualAction.h"

#include "app/Logs.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"

// Builds a link between two folders already in the model and adds it to the source, so the folders
// must be read first. Ids are one-based: `destid` 1 is folders[0].
virtualAction* virtualAction::readXML(const XmlAttributes& element, FlowModel& model) {
  const auto number = [&](const char* name) {
    return int(leadingDecimal(element.attribute(QLatin1String(name)).value_or(QString())));
  };
  const auto& folders = model.folders();
  const int destinationId = number("destid");
  const int sourceId = number("sourceid");
  // During an import the flow is set from outside and `groupid` does not choose it; otherwise the
  // id must lie between 1 and the number of flows.
  FlowGroup* flow = model.importFlow;
  if (!flow) {
    const std::vector<FlowGroup*> flows = model.flows();
    const int flowId = number("groupid");
    if (flowId >= 1 && flowId <= int(flows.size())) flow = flows[std::size_t(flowId - 1)];
  }
  if (destinationId < 1 || destinationId > int(folders.size()) || sourceId < 1 || sourceId > int(folders.size()) ||
      !flow) {
    debugLog("virtualaction ignored: folder %i, %i or flow %i is not in the settings", sourceId, destinationId,
             number("groupid"));
    return nullptr;
  }
  FolderNode& source = *folders[std::size_t(sourceId - 1)];
  auto link = std::make_unique<virtualAction>(source, folders[std::size_t(destinationId - 1)].get(), flow);
  link->needfile = element.attribute(QStringLiteral("needfile")) == QStringLiteral("1");
  link->name = element.attribute(QStringLiteral("text")).value_or(QString());
  // The import offsets go to the position and to both flow points alike, so the parts of the link
  // stay together.
  link->readPosition(element, {}, model.importOffsetX, model.importOffsetY);
  link->flowpt1x = number("flowpt1x") + model.importOffsetX;
  link->flowpt1y = number("flowpt1y") + model.importOffsetY;
  link->flowpt2x = number("flowpt2x") + model.importOffsetX;
  link->flowpt2y = number("flowpt2y") + model.importOffsetY;
  // The source folder takes over the link; the caller gets a plain pointer to it.
  return &source.addVirtualAction(std::move(link));
}

// Writes the ids as they stand now, which is why writeDocument numbers the folders first. A
// missing folder gives 0, which readXML refuses.
void virtualAction::writeXML(QString& text) const {
  text += QStringLiteral("<virtualaction");
  writeIntAttribute(text, u"destid", destination ? destination->id : 0);
  writeIntAttribute(text, u"sourceid", source() ? source()->id : 0);
  writeIntAttribute(text, u"groupid", flow ? flow->id : 0);
  writeBoolAttribute(text, u"needfile", needfile);
  writeAttribute(text, u"text", name);
  writePosition(text);
  // This format starts without a blank, so the text before it must end in one.
  text += platform::formatText("flowpt1x=\"%i\" flowpt1y=\"%i\" flowpt2x=\"%i\" flowpt2y=\"%i\"/>\n", flowpt1x,
                               flowpt1y, flowpt2x, flowpt2y);
}
