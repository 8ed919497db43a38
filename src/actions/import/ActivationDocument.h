// The activation document: a small XML document whose root element (of any
// name) names a file to take into a flow. Attributes: `path` (required; a
// full path, or a plain name looked up in the search folders), `name` (the
// name it enters the flow under; default: the last part of `path`),
// `newitemcode` (replaces the item code inside the name) and `itemmustexist`
// ("1": only when the item is stored).
#pragma once

#include <QString>

#include <optional>

struct _xmlDoc;

namespace actions {

struct ActivationRequest {
  QString path;
  QString name;
  std::optional<QString> newItemCode;
  bool itemMustExist = false;
};

// Throws "Could not get root element (%lu)" and "Activation xml root element
// must have path attribute" (fail-now flag).
ActivationRequest readActivationDocument(_xmlDoc* document);

// True when `path` is a path rather than a name (it holds a separator).
bool isActivationPath(const QString& path);

}  // namespace actions
