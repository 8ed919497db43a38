// Position rules that other settings records embed under their own attribute
// prefix: a forward rule cuts a field out of a text between two positions or
// marker texts, an insert rule names the place where a text goes in.
#pragma once

#include "model/xml/XmlAttributes.h"

#include <QString>
#include <QStringList>

struct forwardType {
  // The stored format held marker texts of 9 characters (and a terminator).
  static constexpr qsizetype maxMarkerLength = 9;

  explicit forwardType(QString prefix = {}) : prefix(std::move(prefix)) {}

  QString prefix;
  qint32 from = 0;  // 0-based
  qint32 to = 0;    // 0-based
  QString fromText;
  QString toText;
  bool forward = false;
  bool numberForwards = false;
  bool relativeTo = false;

  void readXML(const XmlAttributes& element);
  // The configuration errors of the rule, named by `displayName`.
  QStringList check(const QString& displayName) const;
  // Cuts the field out of `text` into `out`; false when it is not found.
  bool apply(const QString& text, QString& out) const;
};

struct insertType {
  explicit insertType(QString prefix = {}) : prefix(std::move(prefix)) {}

  QString prefix;
  qint32 at = 0;  // 0-based
  QString atText;
  bool insertLeft = false;
  bool forward = false;

  void readXML(const XmlAttributes& element);
  void writeXML(QString& text) const;
};
