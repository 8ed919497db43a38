/*
 * Finds the references in one action element and offers each to a visitor that may rewrite it in
 * place. forEachReference reads the element's attributes once and derives ActionReferenceRules
 * from the type and distribution type. It then asks those rules what each attribute, and each
 * entry of the child prefix lists, refers to. Names that the rules map to none are passed over
 * without a visit. The same prefix attribute can hold a folder, a project group or nothing,
 * depending on the action's kind, so the rules must be known before any attribute is judged.
 */
#include "model/flow/ActionReferences.h"

#include "model/flow/ActionNodeBase.h"
#include "model/xml/XmlString.h"

#include <libxml/tree.h>

namespace {

// A distribution whose list matches texts instead of delivering to folders.
constexpr int distributeByText = 8;

bool isOneOf(QStringView name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name == QLatin1String(candidate)) return true;
  }
  return false;
}

// "prefixfolder" followed by the entry's number: the older form of a prefix list.
std::optional<int> numberedPrefixFolder(QStringView name) {
  // "prefixfolder12" gives 12, while "prefixfolder", "prefixfolderx" and "prefixfolder-1" give
  // nothing. The bare stem is refused because that spelling belongs to the entries of a child
  // list, not to the action itself.
  static const QLatin1String stem("prefixfolder");
  if (!name.startsWith(stem) || name.size() == stem.size()) return std::nullopt;
  bool ok = false;
  const int index = name.mid(stem.size()).toInt(&ok);
  if (!ok || index < 0) return std::nullopt;
  return index;
}

// An absent attribute gives nothing and an empty one gives an empty string, so callers can tell
// the two apart.
std::optional<QString> attributeOf(const KeptAttributes& attributes, const char* name) {
  for (const KeptAttribute& attribute : attributes) {
    if (attribute.name == QLatin1String(name)) return attribute.value;
  }
  return std::nullopt;
}

QString xmlName(const xmlChar* name) { return QString::fromUtf8(reinterpret_cast<const char*>(name)); }

bool isListName(QStringView name) {
  return name == QLatin1String("prefixes") || name == QLatin1String("statusprefixes");
}

}  // namespace

ActionReferenceRules ActionReferenceRules::of(const KeptAttributes& attributes) {
  ActionReferenceRules rules;
  rules.kind = actionKindOfTypeName(attributeOf(attributes, "type").value_or(QString()));
  // The distribution type is looked at for actionPrefix only, so the same attribute on another
  // kind has no effect.
  rules.textDistribution = rules.kind == actionPrefix &&
                           leadingDecimal(attributeOf(attributes, "distributetype").value_or(QString())) == distributeByText;
  return rules;
}

// Decides for both spellings of the list, the numbered attributes and the child element, so the
// two forms cannot disagree. A kind not named here gives none, and its entries are then never
// offered for rewriting.
ActionReference ActionReferenceRules::destinationList() const {
  switch (kind) {
    case actionPrefix:
      return textDistribution ? ActionReference::none : ActionReference::folder;
    case actionImport:
      return ActionReference::folder;
    case actionXmlToQuorvane:
    case actionAddProject:
      return ActionReference::projectGroup;
    default:
      return ActionReference::none;
  }
}

ActionReference ActionReferenceRules::attribute(QStringView name) const {
  // These names and the status names below refer to the same sort of record whatever the action's
  // kind.
  if (isOneOf(name, {"destinationfolderid", "altdestinationfolderid", "notificationfolderid", "olddestfolderid"})) {
    return ActionReference::folder;
  }
  if (isOneOf(name, {"statusid", "statuswaitid", "waitstatusid", "notificationstatusid", "activatestatusid",
                     "oldstatusid"})) {
    return ActionReference::statusCode;
  }
  if (name == QLatin1String("projectgroup_id")) return ActionReference::projectGroup;
  // Numbered attributes stand for the destination list only; status entries are found solely
  // through the child list.
  if (numberedPrefixFolder(name)) return destinationList();
  return ActionReference::none;
}

ActionReference ActionReferenceRules::prefixEntry(QStringView listName) const {
  if (listName == QLatin1String("prefixes")) return destinationList();
  if (listName == QLatin1String("statusprefixes")) return ActionReference::statusCode;
  return ActionReference::none;
}

void forEachReference(_xmlNode* action,
                      const std::function<std::optional<QString>(const ActionReferenceSite&, const QString&)>& visit) {
  const KeptAttributes attributes = elementAttributes(action);
  const ActionReferenceRules rules = ActionReferenceRules::of(attributes);
  const bool legacyDefault = attributeOf(attributes, "defaultprefix") == QStringLiteral("1");
  const auto visitProperty = [&](xmlNode* node, xmlAttr* property, const ActionReferenceSite& site) {
    // No returned value leaves the attribute alone, but a returned empty string does overwrite it.
    // xmlSetProp changes an existing attribute in place and copies the text, so the caller's loop
    // can go on from the same property and the UTF-8 temporary need only last for the call.
    if (const std::optional<QString> replacement = visit(site, attributeNodeText(property))) {
      xmlSetProp(node, property->name, reinterpret_cast<const xmlChar*>(replacement->toUtf8().constData()));
    }
  };
  for (xmlAttr* property = action->properties; property; property = property->next) {
    const QString name = xmlName(property->name);
    const ActionReference kind = rules.attribute(name);
    if (kind == ActionReference::none) continue;
    const std::optional<int> entry = numberedPrefixFolder(name);
    // In the older form only entry 0 can be the default, and only with defaultprefix="1". A name
    // without a number has no entry, which compares unequal to 0.
    visitProperty(action, property, {kind, name, entry.has_value(), entry == 0 && legacyDefault});
  }
  for (xmlNode* list = action->children; list; list = list->next) {
    if (list->type != XML_ELEMENT_NODE || !isListName(xmlName(list->name))) continue;
    const ActionReference kind = rules.prefixEntry(xmlName(list->name));
    // For a distribution by text this skips the whole `prefixes` list, while `statusprefixes` is
    // still visited.
    if (kind == ActionReference::none) continue;
    for (xmlNode* entry = list->children; entry; entry = entry->next) {
      if (entry->type != XML_ELEMENT_NODE || xmlName(entry->name) != QLatin1String("prefix")) continue;
      // In the child list form each entry carries its own default flag, so defaultprefix on the
      // action plays no part here.
      const bool isDefault = attributeOf(elementAttributes(entry), "default") == QStringLiteral("1");
      for (xmlAttr* property = entry->properties; property; property = property->next) {
        if (xmlName(property->name) == QLatin1String("prefixfolder")) {
          visitProperty(entry, property, {kind, QStringLiteral("prefixfolder"), true, isDefault});
        }
      }
    }
  }
}
