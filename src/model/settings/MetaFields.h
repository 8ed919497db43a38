// Metadata fields: 54 built-in fields made at start-up, then the custom
// fields of the settings. Actions and item codes refer to fields by id.
#pragma once

#include "model/xml/XmlAttributes.h"

#include <QString>

#include <mutex>
#include <optional>
#include <vector>

struct metaFieldType {
  static constexpr int otherKind = 9;  // filled by other means than a fetched mail

  metaFieldType(int id, QString name, int kind = otherKind) : id(id), name(std::move(name)), kind(kind) {}

  int id;
  QString name;
  int kind;  // 0..7: the part of a fetched mail that fills the field

  // `<custommeta id="%i" data="%s"/>` and LF, the name escaped and in UTF-8.
  void writeXML(QByteArray& text) const;
  bool operator==(const metaFieldType&) const = default;
};

// The metadata field list of one model (the engine's services hold the
// program's). Custom fields are added while the settings are
// read; the lock makes look-ups from workers safe meanwhile.
class MetaFieldList {
 public:
  static constexpr int builtInCount = 54;
  static constexpr const char* placeholderName = "Please Enter Text";

  // Empties the list and puts the built-in fields in, in their fixed order.
  void makeBuiltIns();

  std::vector<metaFieldType> fields() const;
  std::optional<metaFieldType> find(int id) const;
  bool contains(int id) const { return find(id).has_value(); }
  void append(metaFieldType field);
  // The custom fields (positions 54 on) become `custom`.
  void replaceCustom(const std::vector<metaFieldType>& custom);
  // A field id an action refers to that the list lacks becomes a custom
  // field named "Please Enter Text".
  void registerId(int id);

  // Reads one `custommeta` element.
  void readCustomXML(const XmlAttributes& element);
  // The `custommeta` elements of the custom fields (list positions 54 on).
  QByteArray customXML() const;

 private:
  mutable std::mutex mutex_;
  std::vector<metaFieldType> fields_;
};
