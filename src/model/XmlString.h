// An owning pointer of a string that libxml2 hands out (an attribute's value,
// a node's text, a dump), freed with xmlFree, and the QString of one.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <QString>

#include <memory>
#include <optional>

struct XmlStringFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlString = std::unique_ptr<xmlChar, XmlStringFree>;

// Takes the string libxml2 returned and gives its UTF-8 text; nothing for a
// null pointer (an attribute that is not there).
std::optional<QString> takeXmlString(xmlChar* text);

// The value of an attribute node, its entities resolved.
QString attributeNodeText(const xmlAttr* property);
