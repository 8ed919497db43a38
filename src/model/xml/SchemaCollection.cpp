/*
 * Compiles XML schemas with libxml2 and validates documents against the one stored for the root
 * element's namespace. add() works on a private copy of the schema element, strips its locations,
 * compiles it and stores the result, or its error, under the namespace; validate() looks that
 * entry up and turns the first reported error into a Failure. The mutex guards the map: add()
 * takes it only to store the finished entry, while validate() holds it through the whole run.
 */
#include "model/xml/SchemaCollection.h"

#include "app/Logs.h"
#include "model/xml/XmlAttributes.h"
#include "model/xml/XmlDocHandle.h"

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

namespace {


QString text(const xmlChar* value) { return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString(); }

QString defaultNamespace(const xmlNode* element) {
  // A default declaration is the one without a prefix. Only declarations on the element itself are
  // looked at, not inherited ones.
  for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) {
    if (!ns->prefix) return text(ns->href);
  }
  return {};
}

// Imports and includes name what they bring in by location: dropped, so the
// compiler reads nothing else.
void dropLocations(xmlNode* node) {
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const QByteArray name(reinterpret_cast<const char*>(child->name));
    // Compared by local name, so the prefix bound to the schema namespace does not matter.
    if (name == "import" || name == "include" || name == "redefine") {
      xmlUnsetProp(child, reinterpret_cast<const xmlChar*>("schemaLocation"));
    }
    dropLocations(child);
  }
}

void collectFirstError(void* context, xmlErrorPtr error) {
  auto* failure = static_cast<SchemaCollection::Failure*>(context);
  // libxml2 may report several errors in one run; a filled reason marks the first as taken, and
  // later ones are ignored.
  if (!failure->reason.isEmpty() || !error) return;
  failure->reason = text(reinterpret_cast<const xmlChar*>(error->message)).trimmed();
  failure->line = error->line;
  failure->column = error->int2;
  if (const auto* node = static_cast<const xmlNode*>(error->node); node && node->type == XML_ELEMENT_NODE) {
    failure->source = QStringLiteral("<") + text(node->name) + QStringLiteral(">");
  }
}

}  // namespace

// Members are destroyed in reverse order, so the schema is freed before the document it points
// into; keep document declared first.
struct SchemaCollection::Compiled {
  XmlDocHandle document;  // the schema's own copy; the compiled form points into it
  Owned<xmlSchema, xmlSchemaFree> schema;
  QString error;
};

SchemaCollection::SchemaCollection() = default;
SchemaCollection::~SchemaCollection() = default;

void SchemaCollection::add(const _xmlNode* schemaElement) {
  auto compiled = std::make_shared<Compiled>();
  compiled->document.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  xmlNode* copy = compiled->document ? xmlDocCopyNode(const_cast<xmlNode*>(schemaElement), compiled->document.get(), 1) : nullptr;
  if (!copy) {
    debugLog("schema not added: out of memory");
    return;
  }
  xmlDocSetRootElement(compiled->document.get(), copy);
  // The copied subtree may use namespaces declared on ancestors it left behind; this declares them
  // inside the copy.
  xmlReconciliateNs(compiled->document.get(), copy);
  dropLocations(copy);
  QString space = elementAttribute(copy, "targetNamespace").value_or(QString());
  if (space.isEmpty()) space = defaultNamespace(copy);
  Owned<xmlSchemaParserCtxt, xmlSchemaFreeParserCtxt> parser(xmlSchemaNewDocParserCtxt(compiled->document.get()));
  Failure failure;
  if (parser) {
    xmlSchemaSetParserStructuredErrors(parser.get(), collectFirstError, &failure);
    compiled->schema.reset(xmlSchemaParse(parser.get()));
  }
  // The entry is stored even so, replacing a working schema of the same namespace; validate() then
  // returns this error.
  if (!compiled->schema) {
    compiled->error = failure.reason.isEmpty() ? QStringLiteral("the schema does not compile") : failure.reason;
    debugLog("schema for namespace %s does not compile: %s", space, compiled->error);
  }
  std::lock_guard lock(mutex_);
  schemas_[space] = std::move(compiled);
}

bool SchemaCollection::empty() const {
  std::lock_guard lock(mutex_);
  return schemas_.empty();
}

void SchemaCollection::clear() {
  std::lock_guard lock(mutex_);
  schemas_.clear();
}

std::optional<SchemaCollection::Failure> SchemaCollection::validate(_xmlDoc* document) const {
  const xmlNode* root = xmlDocGetRootElement(document);
  if (!root) return Failure{QStringLiteral("the document has no root element"), 0, 0, {}};
  // A root without a namespace looks up the empty key, under which add() stores a schema that has
  // neither a target nor a default namespace.
  const QString space = root->ns ? text(root->ns->href) : QString();
  std::lock_guard lock(mutex_);
  const auto found = schemas_.find(space);
  if (found == schemas_.end()) {
    return Failure{QStringLiteral("no schema for namespace '%1'").arg(space), root->line, 0,
                   QStringLiteral("<") + text(root->name) + QStringLiteral(">")};
  }
  if (!found->second->schema) return Failure{found->second->error, 0, 0, {}};
  Owned<xmlSchemaValidCtxt, xmlSchemaFreeValidCtxt> validator(xmlSchemaNewValidCtxt(found->second->schema.get()));
  if (!validator) return Failure{QStringLiteral("out of memory"), 0, 0, {}};
  Failure failure;
  xmlSchemaSetValidStructuredErrors(validator.get(), collectFirstError, &failure);
  const int result = xmlSchemaValidateDoc(validator.get(), document);
  // Zero means valid. A positive result is an error code and -1 an internal failure, which may
  // come without a reported error, hence the fallback reason.
  if (result == 0) return std::nullopt;
  if (failure.reason.isEmpty()) failure.reason = QStringLiteral("validation failed (%1)").arg(result);
  return failure;
}
