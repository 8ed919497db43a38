/*
 * Copies libxml2 strings into QStrings, the owning pointer freeing the original on return.
 */
#include "model/xml/XmlString.h"

std::optional<QString> takeXmlString(xmlChar* text) {
  const XmlString owned(text);
  if (!owned) return std::nullopt;
  return QString::fromUtf8(reinterpret_cast<const char*>(owned.get()));
}

QString attributeNodeText(const xmlAttr* property) {
  // A null result becomes an empty string.
  return takeXmlString(xmlNodeListGetString(property->doc, property->children, 1)).value_or(QString());
}
