// A model's schema collection: the XML schemas (xs:schema elements) that
// the settings carry, one per target namespace, against which the XML to
// Quorvane action validates the documents it posts.
//
// Each schema is compiled once when added. It must be self-contained: the
// schemaLocation of its imports and includes is dropped, so compiling never
// reads another file or the network.
//
// Threads: every member takes the collection's lock; a validation holds it
// while it runs (validations are short and come from one worker).
#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

struct _xmlDoc;
struct _xmlNode;

class SchemaCollection {
 public:
  struct Failure {
    QString reason;
    int line = 0;
    int column = 0;
    QString source;
  };

  SchemaCollection();
  ~SchemaCollection();
  SchemaCollection(const SchemaCollection&) = delete;
  SchemaCollection& operator=(const SchemaCollection&) = delete;

  // Adds a copy of the schema under its target namespace (the namespace of
  // its xmlns attribute when it names none), replacing the schema of that
  // namespace. A schema that does not compile is traced and kept as a
  // failure: documents of its namespace do not validate.
  void add(const _xmlNode* schemaElement);
  bool empty() const;
  void clear();

  // Validates against the schema of the root element's namespace; nothing
  // when valid.
  std::optional<Failure> validate(_xmlDoc* document) const;

 private:
  struct Compiled;
  mutable std::mutex mutex_;
  std::map<QString, std::shared_ptr<Compiled>> schemas_;  // by namespace
};
