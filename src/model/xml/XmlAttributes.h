// Read access to the attributes of one settings element, whatever parsed it,
// and the number conversions the element readers share. The settings reader
// hands libxml2 nodes in through LibXmlAttributes; tests and imports can use
// XmlAttributeMap.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

using _xmlNode = struct _xmlNode;

class XmlAttributes {
 public:
  virtual ~XmlAttributes() = default;
  // The attribute's value; nothing when the element does not have it.
  virtual std::optional<QString> attribute(const QString& name) const = 0;
};

class XmlAttributeMap : public XmlAttributes {
 public:
  XmlAttributeMap() = default;
  XmlAttributeMap(std::initializer_list<std::pair<QString, QString>> values);
  void set(const QString& name, const QString& value) { values_.insert(name, value); }
  std::optional<QString> attribute(const QString& name) const override;

 private:
  QHash<QString, QString> values_;
};

class LibXmlAttributes : public XmlAttributes {
 public:
  explicit LibXmlAttributes(const _xmlNode* node) : node_(node) {}
  std::optional<QString> attribute(const QString& name) const override;

 private:
  const _xmlNode* node_;
};

// The attribute of a libxml2 element, outside any namespace; nothing when absent.
std::optional<QString> elementAttribute(const _xmlNode* element, const char* name);

// The integer the C library's "%i" conversion reads at the start of the text
// (blanks, sign, then decimal, 0x hexadecimal or 0 octal); nothing when none.
std::optional<qint64> scanInteger(QStringView text);
// As atoi: the leading decimal number, 0 when there is none.
qint64 leadingDecimal(QStringView text);
