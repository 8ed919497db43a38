// Medienet 2.0 job-ad headers: a text of keyword lines describing a media
// file (a PDF) beside it. The header's fields become item properties of a
// Quorvane import document per order; the bureau order number field names the
// orders and qualifies values by key ("A=111,B=222"), the publication field
// selects what is copied untouched.
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace actions {

inline constexpr int medienetFirstField = 1100;
inline constexpr int medienetOrderField = 1103;
inline constexpr int medienetPublicationField = 1124;

struct medienetFieldType {
  int id = 0;
  QString text;
};

struct medienetOrderType {
  QString orderNumber;
  QString keys;  // "," and each key, in the order they were met
  std::vector<medienetFieldType> fields;
};

// The header's fields in the order of their first line. The bytes are read
// as UTF-8 when they are valid UTF-8, else as Windows-1252.
std::vector<medienetFieldType> readMedienetFields(QByteArrayView header);

// The names of a list separated by "," or ";" (empty names dropped).
QStringList medienetNames(const QString& list);

// Narrows every field to its one value where its keyed values agree, leaving
// out keys of `excluded`; the tokens of the order field add orders (by
// value) with their keys to `orders`.
void narrowFields(std::vector<medienetFieldType>& fields, const QStringList& excluded,
                  std::vector<medienetOrderType>& orders);
// The order's fields: a copy of the header's fields as delivered (before
// narrowFields) with its own order number, narrowed to the order's keys.
void buildOrderFields(medienetOrderType& order, const std::vector<medienetFieldType>& header);

// "$id" and a field id replaced by that field's text, in one pass.
QString expandFieldIds(const QString& pattern, const std::vector<medienetFieldType>& fields);

// The order's Quorvane import document (CR LF line ends).
QString medienetDocument(const QString& importNamespace, const std::vector<medienetFieldType>& fields);

const medienetFieldType* findField(const std::vector<medienetFieldType>& fields, int id);

}  // namespace actions
