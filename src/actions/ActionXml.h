// Reading side of the <action> element: an element's attributes taken one by
// one, and the writers of the parts of the element that other records own,
// kept verbatim (model/xml/KeptXml.h) so that a configuration loads and saves
// without loss.
#pragma once

#include "model/xml/KeptXml.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class CSave;

namespace actions {

// Kept attributes and elements as the action writers write them: a blank on
// both sides of every attribute, lists with start and end tag.
void writeAttributes(CSave& out, const KeptAttributes& attributes);
void writeKept(CSave& out, const KeptElement& element);
// ' name="value" ' with a decimal number.
void addIntAttribute(CSave& out, const char* name, long long value);
// ' name="1,2,3" '; nothing for an empty list.
void addIdListAttribute(CSave& out, const char* name, const std::vector<int>& ids);

// The leading decimal number of a text, as the C library reads it ("12ab" is
// 12); 0 for a text without one.
int leadingNumber(const QString& text);
// At most `limit` characters of a text, never half of a surrogate pair.
QString limitedText(const QString& text, qsizetype limit);
// The number when the whole text is one, else nothing.
std::optional<int> exactNumber(const QString& text);

// The attributes of one element. Readers take what they interpret; whatever
// is left over is handed on untouched.
class ElementAttributes {
 public:
  explicit ElementAttributes(const _xmlNode* element);
  // Built from a list, for elements assembled in memory.
  explicit ElementAttributes(KeptAttributes attributes);

  bool has(const QString& name) const;
  // The value without marking it as read (it stays for whoever owns it).
  std::optional<QString> peek(const QString& name) const;
  // The value, marking the attribute as read; nothing when absent.
  std::optional<QString> take(const QString& name);
  QString text(const QString& name) { return take(name).value_or(QString()); }
  int number(const QString& name);
  // Rule "=1": true only for the text "1"; absent is false.
  bool isOne(const QString& name);
  // Rule "!=0": true unless the text is "0"; absent is true.
  bool notZero(const QString& name);
  // Reads an id list separated by "," or ";" into ids, skipping ids already
  // there and keeping at most `limit`.
  void idList(const QString& name, std::vector<int>& ids, std::size_t limit);
  // Marks attributes of the action format as read where a reading rule
  // leaves them unused, so that they are not handed on.
  void discard(std::initializer_list<const char*> names);
  // Takes, in document order, every attribute whose name passes the test.
  KeptAttributes takeWhere(const std::function<bool(const QString&)>& test);
  // Everything not taken yet, in document order.
  KeptAttributes takeRest();

 private:
  struct Entry {
    KeptAttribute attribute;
    bool taken = false;
  };
  Entry* find(const QString& name);
  const Entry* find(const QString& name) const;
  std::vector<Entry> entries_;
};

}  // namespace actions
