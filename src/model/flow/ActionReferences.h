// Where an `action` element of the settings and flow files refers to other
// records: hot folders by their number in the file's folder list, status
// codes and project groups by their Quorvane ids. The references sit in the
// element's own attributes and in the `prefixfolder` of the entries of its
// prefix lists (`prefixes`, `statusprefixes`; older files number the entries'
// attributes on the action itself).
//
// Action records keep parts of their element as read, so the model finds and
// rewrites references on the element text (flow export and import, kept
// actions) whichever class holds the action.
#pragma once

#include "model/xml/KeptXml.h"

#include <QStringView>

#include <functional>
#include <optional>

enum class ActionReference { none, folder, statusCode, projectGroup };

// What an action's kind makes of its references.
struct ActionReferenceRules {
  int kind = -1;                  // -1 for an unknown type name
  bool textDistribution = false;  // a distribution by text: its list holds no folders

  // From the `type` and `distributetype` attributes of the element.
  static ActionReferenceRules of(const KeptAttributes& attributes);

  // The reference an attribute of the action element holds.
  ActionReference attribute(QStringView name) const;
  // The reference `prefixfolder` holds in an entry of the child list `listName`.
  ActionReference prefixEntry(QStringView listName) const;
  // What the entries of the destination prefix list (`prefixes`) hold.
  ActionReference destinationList() const;
};

// One reference of an action element: its kind, the value (decimal text,
// rewritable) and, for prefix entries, whether it is the list's default entry.
struct ActionReferenceSite {
  ActionReference kind;
  QString attributeName;
  bool inPrefixEntry = false;
  bool defaultEntry = false;
};

// Calls `visit` for every reference of an action element, in element order;
// `value` is the attribute's text and the returned text, when set, replaces it.
void forEachReference(_xmlNode* action,
                      const std::function<std::optional<QString>(const ActionReferenceSite&, const QString& value)>& visit);
