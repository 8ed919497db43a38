/*
 * Turns the root element of a parsed XML document into an ActivationRequest, throwing when the
 * root or its path is missing and taking the name from the path when none is given.
 */
#include "actions/import/ActivationDocument.h"

#include "app/CWException.h"
#include "model/xml/XmlString.h"

#include <libxml/tree.h>

namespace actions {
namespace {

std::optional<QString> attribute(xmlNode* element, const char* name) {
  return takeXmlString(xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
}

}  // namespace

bool isActivationPath(const QString& path) {
  // Documents written on other systems name their folders with backslashes.
  return path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'));
}

ActivationRequest readActivationDocument(_xmlDoc* document) {
  xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
  // The code of a document without root element.
  if (!root) throwFail("Could not get root element (%lu)", 1ul);
  ActivationRequest request;
  const std::optional<QString> path = attribute(root, "path");
  if (!path) throwFail("Activation xml root element must have path attribute");
  request.path = *path;
  if (const std::optional<QString> name = attribute(root, "name")) {
    request.name = *name;
  } else {
    // The later of the two separators counts: "jobs\may/a.indd" gives "a.indd". For a plain name
    // both searches return -1, so mid(0) takes it whole.
    const qsizetype separator = std::max(path->lastIndexOf(QLatin1Char('/')), path->lastIndexOf(QLatin1Char('\\')));
    request.name = path->mid(separator + 1);
  }
  // Kept optional, since activationXML treats an empty code as a replacement and only a missing
  // one as none.
  request.newItemCode = attribute(root, "newitemcode");
  request.itemMustExist = attribute(root, "itemmustexist") == QStringLiteral("1");
  return request;
}

}  // namespace actions
