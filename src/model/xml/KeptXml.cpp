/*
 * Copies libxml2 elements into plain value types and writes them back as XML text. A reader takes
 * its values through RecordingAttributes, whose unread() then yields the attributes to keep; whole
 * subtrees go through KeptElement::fromNode and later write(). Both of these recurse over the
 * child elements, and the results hold no pointer into the libxml2 tree, so they can outlive the
 * parsed document.
 */
#include "model/xml/KeptXml.h"

#include "model/xml/XmlString.h"
#include "model/xml/XmlText.h"

#include <libxml/tree.h>

namespace {

QString fromXml(const xmlChar* text) { return QString::fromUtf8(reinterpret_cast<const char*>(text)); }

// Text content: a double quote is escaped too, so that no quote outside a tag
// can mislead the repair pass over the finished document.
QString escapeContent(const QString& text) {
  QString out;
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

KeptAttributes elementAttributes(const _xmlNode* node) {
  KeptAttributes attributes;
  if (node == nullptr) return attributes;
  for (const xmlAttr* property = node->properties; property; property = property->next) {
    attributes.push_back({fromXml(property->name), attributeNodeText(property)});
  }
  return attributes;
}

std::optional<QString> RecordingAttributes::attribute(const QString& name) const {
  // The name is recorded even when the attribute is absent; asked_ is mutable because reading is
  // const.
  asked_.push_back(name);
  return inner_.attribute(name);
}

bool RecordingAttributes::wasAsked(const QString& name) const {
  return std::find(asked_.begin(), asked_.end(), name) != asked_.end();
}

// Walks the node again, so the node must still be alive here. Call it once the reader is done: a
// name asked for later would still be in an earlier result.
KeptAttributes RecordingAttributes::unread() const {
  KeptAttributes rest;
  for (KeptAttribute& attribute : elementAttributes(node_)) {
    if (!wasAsked(attribute.name)) rest.push_back(std::move(attribute));
  }
  return rest;
}

void writeKeptAttributes(QString& text, const KeptAttributes& attributes, KeptSpacing spacing) {
  for (const KeptAttribute& attribute : attributes) {
    if (spacing == KeptSpacing::padded) {
      writeAttribute(text, attribute.name, attribute.value);
    } else {
      text += QLatin1Char(' ') + attribute.name + QLatin1String("=\"") + xmlAttributeValue(attribute.value) +
              QLatin1Char('"');
    }
  }
}

std::optional<QString> keptValue(const KeptAttributes& attributes, QStringView name) {
  for (const KeptAttribute& attribute : attributes) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

void setKeptValue(KeptAttributes& attributes, const QString& name, const QString& value) {
  for (KeptAttribute& attribute : attributes) {
    if (attribute.name == name) {
      attribute.value = value;
      return;
    }
  }
  attributes.push_back({name, value});
}

KeptElement KeptElement::fromNode(const _xmlNode* node) {
  KeptElement element;
  element.name = fromXml(node->name);
  element.attributes = elementAttributes(node);
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      element.children.push_back(fromNode(child));
    } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      const QString content = child->content ? fromXml(child->content) : QString();
      // Whitespace-only runs count as layout and are dropped; other runs keep their blanks. Runs
      // around children are joined: text a, child b, text c gives the text "ac" and one child.
      if (!content.trimmed().isEmpty()) element.text += content;
    }
  }
  return element;
}

void KeptElement::write(QString& out, KeptSpacing spacing) const {
  out += QLatin1Char('<') + name;
  writeKeptAttributes(out, attributes, spacing);
  // fromNode leaves isList false, so the caller must set it where an empty element has to keep
  // both tags.
  if (children.empty() && text.isEmpty() && !isList) {
    out += QLatin1String("/>\n");
    return;
  }
  out += QLatin1Char('>');
  // A compact element without children gets no line feed, which would otherwise join its text on
  // the next read.
  if (spacing == KeptSpacing::padded || !children.empty()) out += QLatin1Char('\n');
  out += escapeContent(text);
  for (const KeptElement& child : children) child.write(out, spacing);
  out += QLatin1String("</") + name + QLatin1String(">\n");
}
