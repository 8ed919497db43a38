/*
 * Parses job-ad headers into numbered fields, splits them by order and writes the result as file
 * names and XML. readMedienetFields comes first, then narrowFields collects the orders and their
 * keys, and buildOrderFields uses those keys to pick each order's values from the delivered
 * fields. Both narrowing steps share narrow and differ in which keys count. expandFieldIds and
 * medienetDocument only read the finished fields. Nothing is kept between calls; the caller owns
 * the field and order lists.
 */
#include "actions/import/MedienetHeader.h"

#include "model/xml/XmlText.h"
#include "platform/TextCodec.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace actions {
namespace {

// In field-id order: the keyword of field 1100 + index.
const char* const keywords[] = {
    "MNF.Annoncoer",     "OrgFileName",     "MNF.Tlf",          "MNF.BureauOrdrenummer", "ObjektTypeId",
    "MNF.Bredde",        "MNF.Hoejde",      "MNF.IndrykningsDato", "UdbakkeId",         "MNF.AnnonceInfo",
    "MNF.IndrykningsUge", "DateInitiated",  "MNF.Booketvia",    "MNF.email",             "MNF.Farve",
    "ServerId",          "FileSize",        "ForsendelseId",    "SplitSize",             "StofLeverandoerId",
    "MNF.VersionInfo",   "DateReceived",    "MNF.SupplierDateFormat", "MNF.Kontakt",     "MNF.Publikation",
    "MNF.Afsender",      "DateSort",        "Priority",         "FileSum"};

QString decoded(QByteArrayView bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The whole header is read in one encoding: a single invalid UTF-8 sequence sends all of it to
  // the fallback.
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return platform::fromAnsi(bytes);
}

bool isOneOf(const QString& key, const QStringList& names) {
  // An empty key is in no list. Tokens without a key therefore count in narrowFields, which asks
  // for keys not listed, but not in buildOrderFields, which asks for listed ones.
  return !key.isEmpty() && names.contains(key, Qt::CaseInsensitive);
}

// The orders with an index by order number (a header may name many).
struct OrderList {
  std::vector<medienetOrderType>& orders;
  // Holds positions rather than pointers, as the vector may move its elements when it grows. For
  // the same reason a reference from orderFor holds only until the next call that adds an order.
  QHash<QString, std::size_t> index;

  medienetOrderType& orderFor(const QString& number) {
    const auto known = index.constFind(number);
    if (known != index.constEnd()) return orders[*known];
    index.insert(number, orders.size());
    orders.push_back({number, {}, {}});
    return orders.back();
  }
};

// One field narrowed: tokens count when `counts` says so for their key.
template <class Counts>
void narrow(medienetFieldType& field, Counts counts, OrderList* orders) {
  // The key of the first token that counts, lent to later tokens without one. In A=111,222 order
  // 222 gets key A as well, though the field itself stays as it is.
  QString firstKey;
  bool anyCounted = false;
  bool stopped = false;
  QString remembered;
  for (const QString& token : field.text.split(QLatin1Char(','))) {
    const qsizetype equals = token.indexOf(QLatin1Char('='));
    QString key = firstKey;
    QString value = token;
    if (equals > 0) {
      key = token.left(equals);
      value = token.mid(equals + 1);
    } else {
      // Without a key of its own the field cannot be narrowed.
      if (equals == 0) value = token.mid(1);
      // Set even if the token does not count afterwards, so one unkeyed token keeps the whole
      // field text.
      stopped = true;
    }
    if (!counts(key)) continue;
    if (!anyCounted) firstKey = key;
    if (orders && field.id == medienetOrderField) {
      medienetOrderType& order = orders->orderFor(value);
      // An order number met under several keys gathers them: A=111,B=222,C=111 gives order 111 the
      // keys ,A,C and order 222 the key ,B.
      order.keys += QLatin1Char(',') + key;
    }
    if (!anyCounted) {
      remembered = value;
      anyCounted = true;
    } else if (value.compare(remembered, Qt::CaseInsensitive) != 0) {
      stopped = true;
    }
  }
  // A=10,B=10 becomes 10, while A=10,B=20 stays whole unless one key is left out: without A it
  // becomes 20. If each token has a key but none counts, the field becomes empty.
  if (!stopped) field.text = remembered;
}

}  // namespace

std::vector<medienetFieldType> readMedienetFields(QByteArrayView header) {
  std::vector<medienetFieldType> fields;
  const QString text = decoded(header);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
    const QStringView line = QStringView(text).mid(start, end - start);
    start = end;
    while (start < text.size() && (text[start] == QLatin1Char('\r') || text[start] == QLatin1Char('\n'))) ++start;
    for (int index = 0; index < int(std::size(keywords)); ++index) {
      const QLatin1String keyword(keywords[index]);
      if (!line.startsWith(keyword)) continue;
      // Skips the keyword and the one character after it, whichever that is: MNF.Bredde=120 gives
      // field 1105 the text 120. The bound lets a line holding just the keyword give an empty
      // value.
      const QString value = line.mid(std::min(line.size(), keyword.size() + 1)).toString();
      const int id = medienetFirstField + index;
      auto known = std::find_if(fields.begin(), fields.end(), [&](const medienetFieldType& f) { return f.id == id; });
      if (known == fields.end()) {
        fields.push_back({id, value});
      } else {
        // Repeated lines join into one comma list, so they are narrowed like values given on a
        // single line.
        known->text += QLatin1Char(',') + value;
      }
      break;
    }
  }
  return fields;
}

QStringList medienetNames(const QString& list) {
  QStringList names;
  for (const QString& name : list.split(QLatin1Char(','))) {
    for (const QString& part : name.split(QLatin1Char(';'))) {
      if (!part.isEmpty()) names << part;
    }
  }
  return names;
}

void narrowFields(std::vector<medienetFieldType>& fields, const QStringList& excluded,
                  std::vector<medienetOrderType>& orders) {
  OrderList list{orders, {}};
  // Orders already in the list are indexed first, so a number met again adds its keys to the
  // existing entry.
  for (std::size_t i = 0; i < orders.size(); ++i) list.index.insert(orders[i].orderNumber, i);
  for (medienetFieldType& field : fields) {
    narrow(field, [&](const QString& key) { return !isOneOf(key, excluded); }, &list);
  }
}

void buildOrderFields(medienetOrderType& order, const std::vector<medienetFieldType>& header) {
  order.fields = header;
  for (medienetFieldType& field : order.fields) {
    // Set before narrowing. A plain number such as 111 has no key, so narrow leaves it untouched.
    if (field.id == medienetOrderField) field.text = order.orderNumber;
  }
  const QStringList keys = medienetNames(order.keys);
  for (medienetFieldType& field : order.fields) {
    // With cover field A=10,B=20 an order keyed A gets 10 and one keyed B gets 20. A field holding
    // only A=10 becomes empty for the order keyed B.
    narrow(field, [&](const QString& key) { return isOneOf(key, keys); }, nullptr);
  }
}

QString expandFieldIds(const QString& pattern, const std::vector<medienetFieldType>& fields) {
  const QLatin1String marker("$id");
  QString out;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const qsizetype at = pattern.indexOf(marker, i);
    if (at < 0) {
      out += QStringView(pattern).mid(i);
      break;
    }
    out += QStringView(pattern).mid(i, at - i);
    const QStringView rest = QStringView(pattern).mid(at + marker.size());
    const medienetFieldType* match = nullptr;
    for (const medienetFieldType& field : fields) {
      // The id need only be a prefix of what follows the marker: with 111 in field 1103, $id11035
      // gives 1115.
      if (rest.startsWith(QString::number(field.id))) match = &field;
    }
    if (match) {
      out += match->text;
      // Continues after the id in the pattern, so a $id inside inserted text is not expanded.
      i = at + marker.size() + QString::number(match->id).size();
    } else {
      // With no field of that id the marker stays in the output, and the digits after it follow as
      // plain text.
      out += marker;
      i = at + marker.size();
    }
  }
  return out;
}

QString medienetDocument(const QString& importNamespace, const std::vector<medienetFieldType>& fields) {
  const QLatin1String lineEnd("\r\n");
  QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + lineEnd;
  text += QStringLiteral("<Quorvane_Import xmlns=\"%1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">")
              .arg(xmlEscapeCopy(importNamespace)) +
          lineEnd;
  text += QStringLiteral("<project_groups><project_group><projects>") + lineEnd;
  text += QStringLiteral("<project><items>") + lineEnd;
  text += QStringLiteral("<item><item_properties>") + lineEnd;
  for (const medienetFieldType& field : fields) {
    QString data = field.text;
    // Done before xmlAttributeValue, so that only the field's own semicolons change and not one
    // that closes an entity reference.
    data.replace(QLatin1Char(';'), QLatin1Char(','));
    // Control characters other than tab and line ends cannot be in an XML document.
    data = xmlAttributeValue(data);
    // Id and text go in with one arg() call, so a %1 inside the text is not taken as a place
    // holder. Empty fields are written too.
    text += QStringLiteral("<item_property item_property_id=\"%1\" data=\"%2\"/>").arg(QString::number(field.id), data) +
            lineEnd;
  }
  return text + QStringLiteral("</item_properties></item></items></project></projects></project_group>"
                               "</project_groups></Quorvane_Import>");
}

// Gives the first field with the id, or null. The pointer aims into the caller's list and ends
// with any change that moves its elements.
const medienetFieldType* findField(const std::vector<medienetFieldType>& fields, int id) {
  for (const medienetFieldType& field : fields) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

}  // namespace actions
