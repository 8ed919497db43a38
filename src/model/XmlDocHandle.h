// An owning pointer of a libxml2 document.
#pragma once

#include <libxml/tree.h>

#include <memory>

struct XmlDocFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocHandle = std::unique_ptr<xmlDoc, XmlDocFree>;
