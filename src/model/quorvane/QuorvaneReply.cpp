/*
 * Turns received bytes into a QuorvaneReply: libxml2 builds a tree, the root's name is checked,
 * its type attribute picks the document kind, and the tree is copied into QuorvaneElement values
 * through the whitelist of that kind. The kind must be settled before the children are read,
 * because a name allowed in one kind is dropped in another. A failure returns early with `error`
 * set and `parsed` still false.
 */
#include "model/quorvane/QuorvaneReply.h"

#include "model/xml/XmlDocHandle.h"
#include "model/xml/XmlString.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

QString fromXml(const xmlChar* text) {
  return text == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// The elements an element may hold, by document kind. What is not listed is
// dropped: a reply can only carry what its kind is meant to carry.
QStringList allowedChildren(QuorvaneDocumentKind kind, const QString& parent) {
  // Parent names are matched in lower case and the lists are written in lower case, so the caller
  // has to lower a child's name before looking it up.
  const QString p = parent.toLower();
  if (p == QLatin1String("quorvane")) {
    switch (kind) {
      case QuorvaneDocumentKind::update:
        return {"statuscode", "projectgroup", "project", "page", "packagereceipt"};
      case QuorvaneDocumentKind::package:
        return {"packages", "package", "packagereceipt", "replacement"};
      case QuorvaneDocumentKind::other:
        return {"item", "item_property", "packagereceipt"};
    }
  }
  if (kind == QuorvaneDocumentKind::update) {
    if (p == QLatin1String("projectgroup")) return {"projectgroup", "project", "statuscode", "page"};
    if (p == QLatin1String("project")) return {"statuscode", "page"};
  }
  if (kind == QuorvaneDocumentKind::package && p == QLatin1String("packages")) {
    return {"package", "packagereceipt", "replacement"};
  }
  if (kind == QuorvaneDocumentKind::other && p == QLatin1String("item")) return {"item_property"};
  return {};
}

void readAttributes(const xmlNode* node, XmlAttributeMap& into) {
  for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
    into.set(fromXml(attr->name), attributeNodeText(attr));
  }
}

// Copies the allowed child elements of `node` and descends into them. A dropped element is not
// descended into, so its name is noted but those of its children are not: an `item` with two
// `item_property` children inside `packages` adds just "item" to `ignored`.
void readChildren(const xmlNode* node, QuorvaneElement& into, QuorvaneDocumentKind kind, QStringList& ignored) {
  const QStringList allowed = allowedChildren(kind, into.name);
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    // Text and comments between the elements are skipped; data is taken from attributes alone.
    if (child->type != XML_ELEMENT_NODE) continue;
    const QString name = fromXml(child->name);
    if (!allowed.contains(name.toLower())) {
      ignored << name;
      continue;
    }
    QuorvaneElement element;
    element.name = name;
    readAttributes(child, element.attributes);
    readChildren(child, element, kind, ignored);
    into.children.push_back(std::move(element));
  }
}

}  // namespace

int QuorvaneElement::intAttribute(const QString& key, int fallback) const {
  const auto value = attribute(key);
  if (!value) return fallback;
  const auto number = scanInteger(*value);
  return number ? static_cast<int>(*number) : fallback;
}

QuorvaneReply QuorvaneReply::parse(QByteArrayView bytes) {
  QuorvaneReply reply;
  if (bytes.isEmpty()) {
    reply.error = QStringLiteral("empty document");
    return reply;
  }
  // No network, no entity substitution, no DTD loading; errors stay quiet
  // (they are reported through `error`).
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  XmlDocHandle doc(
      xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "quorvane.xml", nullptr, options));
  if (!doc) {
    const xmlError* last = xmlGetLastError();
    // libxml2 ends its messages with a line break, hence the trim.
    reply.error = last != nullptr ? fromXml(reinterpret_cast<const xmlChar*>(last->message)).trimmed()
                                  : QStringLiteral("not well-formed");
    return reply;
  }
  if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
    reply.error = QStringLiteral("document type declarations are not accepted");
    return reply;
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || fromXml(root->name).compare(QLatin1String("Quorvane"), Qt::CaseInsensitive) != 0) {
    reply.error = QStringLiteral("the root element is not Quorvane");
    return reply;
  }
  reply.root.name = fromXml(root->name);
  readAttributes(root, reply.root.attributes);
  reply.type = reply.root.attribute(QStringLiteral("type"));
  // The type is compared with exact case, unlike the element names. A type of "package" therefore
  // stays `other`, and its `packages` element is dropped.
  if (reply.type == QStringLiteral("Quorvane_UPDATE")) {
    reply.kind = QuorvaneDocumentKind::update;
  } else if (reply.type == QStringLiteral("PACKAGE")) {
    reply.kind = QuorvaneDocumentKind::package;
  }
  readChildren(root, reply.root, reply.kind, reply.ignored);
  reply.parsed = true;
  return reply;
}
