// A document received from Quorvane (a reply, an update, a dropped package
// file or Projects.XML), parsed by its own reader, never by the settings
// reader: nothing in it can reach the settings, the folders or the temporary
// folder. Only the elements that its kind may carry are kept (a whitelist per
// kind); everything else is dropped with its content and named in `ignored`.
// Parsing never touches the network and never expands entities: a document
// with a DTD is refused.
#pragma once

#include "model/xml/XmlAttributes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct QuorvaneElement {
  QString name;  // as written in the document
  XmlAttributeMap attributes;
  std::vector<QuorvaneElement> children;

  std::optional<QString> attribute(const QString& key) const { return attributes.attribute(key); }
  // The attribute as the C library's "%i" reads it; `fallback` when absent or not a number.
  int intAttribute(const QString& key, int fallback = 0) const;
  bool is(QStringView elementName) const { return name.compare(elementName, Qt::CaseInsensitive) == 0; }
};

enum class QuorvaneDocumentKind {
  update,   // type "Quorvane_UPDATE": a complete project list
  package,  // type "PACKAGE": packages for files, receipts, text changes
  other,    // any other type, or none: receipts and item metadata
};

struct QuorvaneReply {
  // False: the bytes are no well-formed Quorvane document (result 29).
  bool parsed = false;
  QString error;
  QuorvaneElement root;  // the `Quorvane` element; `children` holds the kept elements
  std::optional<QString> type;
  QuorvaneDocumentKind kind = QuorvaneDocumentKind::other;
  // Names of the dropped elements, in document order.
  QStringList ignored;

  bool authenticated() const { return root.attribute(QStringLiteral("authenticated")) == QStringLiteral("1"); }

  static QuorvaneReply parse(QByteArrayView bytes);
};
