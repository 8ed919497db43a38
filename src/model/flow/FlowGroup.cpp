#include "model/flow/FlowGroup.h"

#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"

FlowGroup::FlowGroup() : FlowNode(nodeTypeFlow) { name = QStringLiteral("New Flow"); }

std::unique_ptr<FlowGroup> FlowGroup::makeRoot(FlowModel& model) {
  auto root = std::make_unique<FlowGroup>();
  root->rootModel_ = &model;
  root->type = nodeTypeRoot;
  root->name = QStringLiteral("Vandrel");
  return root;
}

NodeCopy FlowGroup::duplicate(FlowModel&, const DuplicateOptions&) const {
  auto copy = std::make_unique<FlowGroup>();
  copy->name = name;
  copy->flowx = flowx;
  copy->flowy = flowy;
  FlowNode* node = copy.get();
  return {std::move(copy), node};
}

namespace {

bool nodeReportsAlert(const FlowNode& node) {
  if (node.errorMark) return true;
  if (node.type == nodeTypeFolder && static_cast<const FolderNode&>(node).errorType != 0) return true;
  for (const FlowNode* child : node.children()) {
    if (nodeReportsAlert(*child)) return true;
  }
  return false;
}

}  // namespace

bool FlowGroup::hasAlert() const {
  if (alert) return true;
  for (const FlowNode* child : children()) {
    if (nodeReportsAlert(*child)) return true;
  }
  return false;
}

bool FlowGroup::updateAlertFlag() {
  bool inError = false;
  if (FlowModel* model = flowModel()) {
    std::lock_guard lock(model->foldersLock);
    for (const auto& folder : model->folders()) {
      if (folder->errorType != 0 && folder->getFlow() == this) {
        inError = true;
        break;
      }
    }
  }
  alert = inError;
  return inError;
}

QString FlowGroup::getInfoText() const {
  QString info;
  if (!itemdescription.isEmpty()) info += itemdescription + QLatin1Char('\n');
  if (!link.isEmpty()) {
    info += linkname.isEmpty()
                ? platform::formatText("Flow has associated Web link (right click on tab to goto link) : %s", link)
                : platform::formatText("Flow has associated Web link (right click on tab to goto link) to %s", linkname);
  }
  return info;
}

bool FlowGroup::readXML(const XmlAttributes& element, bool importing) {
  const auto text = [&](const char* attribute, qsizetype limit) {
    return element.attribute(QLatin1String(attribute)).value_or(QString()).left(limit);
  };
  const auto isOne = [&](const char* attribute) {
    return element.attribute(QLatin1String(attribute)) == QStringLiteral("1");
  };
  name = text("name", 500);
  link = text("link", 500);
  linkname = text("linkname", 100);
  if (!importing) basepath = text("basepath", 1000);
  background = text("background", 500);
  stretchbackground = isOne("stretchbackground");
  stopped = isOne("stopped");
  id = int(leadingDecimal(text("id", 20)));
  itemdescription = text("description", 500);
  return !importing && isOne("active");
}

void FlowGroup::writeXML(QString& text, const ElementWriteContext& context) const {
  text += platform::formatText("<group id=\"%i\"", id);
  writeAttribute(text, u"name", name);
  writeAttribute(text, u"link", link);
  writeAttribute(text, u"linkname", linkname);
  writeAttribute(text, u"basepath", basepath);
  writeBoolAttribute(text, u"stopped", stopped);
  writeBoolAttribute(text, u"active", context.currentFlow == this);
  writeAttribute(text, u"description", itemdescription);
  writeAttribute(text, u"background", background);
  writeBoolAttribute(text, u"stretchbackground", stretchbackground);
  bool anyFolder = false;
  for (const FlowNode* child : children()) {
    if (child->type != nodeTypeFolder) continue;
    const auto* folder = static_cast<const FolderNode*>(child);
    if (folder->inUse == 0) continue;
    if (!anyFolder) text += QStringLiteral("><folders>\n");
    anyFolder = true;
    folder->writeXML(text, context, this);
  }
  text += anyFolder ? QStringLiteral("</folders></group>\n") : QStringLiteral("/>\n");
}
