// The `group` element (a flow) of the settings and flow files.
#include "model/flow/FlowGroup.h"

#include "model/settings/FolderNodeXml.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"

// Returns whether the element marks this flow as the current one, and leaves it to the caller to
// make it so. During an import the answer is false even with active="1", and `basepath` keeps the
// value it had.
bool FlowGroup::readXML(const XmlAttributes& element, bool importing) {
  // An absent attribute reads as empty text; a longer value is cut to the limit without an error.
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
  writeAttributes(text, context);
  writeFolders(text, context);
}

// Leaves the start tag open: writeFolders has to follow at once, since it writes the ">" or "/>"
// that ends it.
void FlowGroup::writeAttributes(QString& text, const ElementWriteContext& context) const {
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
}

void FlowGroup::writeFolders(QString& text, const ElementWriteContext& context) const {
  bool anyFolder = false;
  for (const FlowNode* child : children()) {
    if (child->type != nodeTypeFolder) continue;
    const auto* folder = static_cast<const FolderNode*>(child);
    if (folder->inUse == 0) continue;
    // The start tag is closed only when the first folder in use turns up, so a flow without one
    // becomes a single "/>" element and no empty folder list is written.
    if (!anyFolder) text += QStringLiteral("><folders>\n");
    anyFolder = true;
    writeFolderXml(text, *folder, context, this);
  }
  text += anyFolder ? QStringLiteral("</folders></group>\n") : QStringLiteral("/>\n");
}
