// An owning pointer of a string that libxml2 hands out (an attribute's value,
// a node's text, a dump), freed with xmlFree, and the QString of one.
#pragma once

#include "platform/Owned.h"

#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <QString>

#include <memory>
#include <optional>

// xmlFree is a variable (the allocator may be swapped), not a function.
inline void freeXmlString(xmlChar* text) { xmlFree(text); }
using XmlString = Owned<xmlChar, freeXmlString>;

// Takes the string libxml2 returned and gives its UTF-8 text; nothing for a
// null pointer (an attribute that is not there).
std::optional<QString> takeXmlString(xmlChar* text);

// The value of an attribute node, its entities resolved.
QString attributeNodeText(const xmlAttr* property);
