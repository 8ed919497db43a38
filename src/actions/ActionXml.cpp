/*
 * Keeps an element's attributes as entries with a taken mark, and formats attributes for the save
 * text. Readers call take, or the typed readers built on it, for the names they know; takeRest
 * then yields the entries still unmarked, so it has to run after them. Taking marks an entry but
 * does not remove it, so a value can be read again by a second reader, and has and peek still find
 * it.
 */
#include "actions/ActionXml.h"

#include "model/xml/CSave.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace actions {

void writeAttributes(CSave& out, const KeptAttributes& attributes) {
  for (const auto& a : attributes) out.addAttribute(a.name, a.value);
}

void writeKept(CSave& out, const KeptElement& element) {
  QString text;
  element.write(text, KeptSpacing::padded);
  out.append(text);
}

void addIntAttribute(CSave& out, const char* name, long long value) { out.add(" %s=\"%lld\" ", name, value); }

void addIdListAttribute(CSave& out, const char* name, const std::vector<int>& ids) {
  if (ids.empty()) return;
  QStringList texts;
  for (int id : ids) texts << QString::number(id);
  out.add(" %s=\"%s\" ", name, texts.join(QLatin1Char(',')));
}

int leadingNumber(const QString& text) {
  const QByteArray bytes = text.trimmed().toLatin1();
  const long long value = std::strtoll(bytes.constData(), nullptr, 10);
  // strtoll stops at the limits of long long and the clamp at those of int, so "99999999999" reads
  // as 2147483647 instead of wrapping in the cast.
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString limitedText(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  QString cut = text.left(limit);
  // The limit counts UTF-16 units, so the cut can fall between the halves of a pair; the lone
  // first half is then dropped and the result is one unit shorter than the limit. The empty test
  // guards back() for a limit of 0.
  if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
  return cut;
}

std::optional<int> exactNumber(const QString& text) {
  bool ok = false;
  // toInt fails on trailing letters and on overflow alike: "12ab" gives nothing here, where
  // leadingNumber gives 12.
  const int value = text.toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

ElementAttributes::ElementAttributes(const _xmlNode* element) {
  for (auto& a : elementAttributes(element)) entries_.push_back({std::move(a), false});
}

ElementAttributes::ElementAttributes(KeptAttributes attributes) {
  for (auto& a : attributes) entries_.push_back({std::move(a), false});
}

// Returns the first entry of that name, taken or not. With a duplicate name the second entry is
// never marked by take and still comes out of takeRest.
ElementAttributes::Entry* ElementAttributes::find(const QString& name) {
  for (auto& e : entries_) {
    if (e.attribute.name == name) return &e;
  }
  return nullptr;
}

const ElementAttributes::Entry* ElementAttributes::find(const QString& name) const {
  return const_cast<ElementAttributes*>(this)->find(name);
}

bool ElementAttributes::has(const QString& name) const { return find(name) != nullptr; }

std::optional<QString> ElementAttributes::peek(const QString& name) const {
  const Entry* e = find(name);
  return e ? std::optional<QString>(e->attribute.value) : std::nullopt;
}

std::optional<QString> ElementAttributes::take(const QString& name) {
  Entry* e = find(name);
  if (!e) return std::nullopt;
  e->taken = true;
  return e->attribute.value;
}

int ElementAttributes::number(const QString& name) {
  const auto value = take(name);
  return value ? leadingNumber(*value) : 0;
}

// Compares the text and not the number, so "01" is false too.
bool ElementAttributes::isOne(const QString& name) { return take(name) == QStringLiteral("1"); }

bool ElementAttributes::notZero(const QString& name) { return take(name) != QStringLiteral("0"); }

void ElementAttributes::idList(const QString& name, std::vector<int>& ids, std::size_t limit) {
  const auto value = take(name);
  if (!value) return;
  const QStringList parts = value->split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    // A part without a number reads as 0 and is stored as id 0.
    const int id = leadingNumber(part);
    // Ids already in the list count towards the limit. With an empty list and a limit of 2,
    // "3,5;3,8" gives 3 and 5.
    if (ids.size() >= limit) return;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
}

void ElementAttributes::discard(std::initializer_list<const char*> names) {
  for (const char* name : names) take(QString::fromLatin1(name));
}

KeptAttributes ElementAttributes::takeWhere(const std::function<bool(const QString&)>& test) {
  KeptAttributes list;
  for (auto& e : entries_) {
    // Entries taken earlier are passed over, so an attribute lands in at most one of the lists
    // that successive calls return.
    if (!e.taken && test(e.attribute.name)) {
      e.taken = true;
      list.push_back(e.attribute);
    }
  }
  return list;
}

KeptAttributes ElementAttributes::takeRest() {
  return takeWhere([](const QString&) { return true; });
}

}  // namespace actions
