// An owning pointer of a libxml2 document.
#pragma once

#include "platform/Owned.h"

#include <libxml/tree.h>

using XmlDocHandle = Owned<xmlDoc, xmlFreeDoc>;
