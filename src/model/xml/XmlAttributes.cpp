/*
 * Looks up an element's attributes, either in a hash or in a libxml2 node, and turns attribute
 * text into integers; a missing attribute is nullopt, while an empty one is an empty string.
 */
#include "model/xml/XmlAttributes.h"

#include "model/xml/XmlString.h"

#include <libxml/tree.h>

#include <cstdlib>

XmlAttributeMap::XmlAttributeMap(std::initializer_list<std::pair<QString, QString>> values) {
  // A name listed twice keeps its last value, since insert replaces.
  for (const auto& [name, value] : values) values_.insert(name, value);
}

std::optional<QString> XmlAttributeMap::attribute(const QString& name) const {
  const auto it = values_.constFind(name);
  if (it == values_.constEnd()) return std::nullopt;
  return *it;
}

std::optional<QString> elementAttribute(const _xmlNode* element, const char* name) {
  return takeXmlString(xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name)));
}

std::optional<QString> LibXmlAttributes::attribute(const QString& name) const {
  if (node_ == nullptr) return std::nullopt;
  return elementAttribute(node_, name.toUtf8().constData());
}

std::optional<qint64> scanInteger(QStringView text) {
  const QByteArray bytes = text.toLatin1();
  const char* start = bytes.constData();
  char* end = nullptr;
  // Base 0 takes the base from the prefix: "0x1F" gives 31, "010" gives 8.
  const long long value = std::strtoll(start, &end, 0);
  if (end == start) return std::nullopt;
  return value;
}

qint64 leadingDecimal(QStringView text) {
  const QByteArray bytes = text.toLatin1();
  return std::strtoll(bytes.constData(), nullptr, 10);
}
