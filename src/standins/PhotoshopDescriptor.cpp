/*
 * Holds an ordered list of keyed, typed values and converts it to and from JSON for the exchange
 * with the server process. The typed put methods all store through put, and the typed get methods
 * all read through expect, which checks presence and kind. Keys, classes and enumeration values
 * are 32-bit codes that travel as four-character texts, made by charIdText and read back by
 * charIdOf. fromJson rebuilds a descriptor through the same put methods, so received data follows
 * the same rules as data set locally.
 */
#include "standins/PhotoshopDescriptor.h"

#include "standins/StandinFaults.h"

#include <QJsonArray>

namespace platform::standin {
namespace {

// Reported when a caller asks for a key that is absent or of another kind; invalidData is for JSON
// that cannot be decoded.
constexpr unsigned long invalidArgument = 0x80070057ul;  // E_INVALIDARG
constexpr unsigned long invalidData = 0x8001010Ful;      // RPC_E_INVALID_DATA

// Indexed by the number of a Kind, so the order must follow that enumeration. The words are also
// what toJson writes, and fromJson spells them out again, so a renamed one has to change in both
// places.
const char* const kindNames[] = {"path", "string", "reference", "object", "enumerated"};

[[noreturn]] void malformed(const char* what) {
  throw AutomationError(std::string("Malformed descriptor: ") + what, invalidData);
}

// A missing or non-string field reads as an empty text, which is not four characters long and so
// is reported as malformed under the field's name.
std::uint32_t codeField(const QJsonObject& json, const char* name) {
  const std::optional<std::uint32_t> code = charIdOf(json.value(QLatin1String(name)).toString());
  if (!code) malformed(name);
  return *code;
}

}  // namespace

// Takes the highest byte first, one character per byte: 0x6E756C6C gives "null". Bytes above 0x7F
// become U+0080 to U+00FF, which charIdOf turns back into the same bytes.
QString charIdText(std::uint32_t code) {
  QString text;
  for (int shift = 24; shift >= 0; shift -= 8) text += QChar(char16_t((code >> shift) & 0xFF));
  return text;
}

std::optional<std::uint32_t> charIdOf(const QString& text) {
  if (text.size() != 4) return std::nullopt;
  std::uint32_t code = 0;
  for (const QChar c : text) {
    // A character above 0xFF does not fit its 8 bits and would spill into those of the character
    // before it.
    if (c.unicode() > 0xFF) return std::nullopt;
    code = code << 8 | c.unicode();
  }
  return code;
}

void ActionReference::putName(std::uint32_t classCode, const QString& name) {
  classCode_ = classCode;
  name_ = name;
}

// Keeps each key once: a second put replaces the value, even with one of another kind, and leaves
// the entry at its old position.
void ActionDescriptor::put(std::uint32_t key, Value value) {
  for (auto& [existing, old] : entries_) {
    if (existing == key) {
      old = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}

void ActionDescriptor::putPath(std::uint32_t key, const QString& path) { put(key, {Kind::path, path, 0, 0, nullptr}); }

void ActionDescriptor::putString(std::uint32_t key, const QString& text) {
  put(key, {Kind::string, text, 0, 0, nullptr});
}

void ActionDescriptor::putReference(std::uint32_t key, const ActionReference& reference) {
  put(key, {Kind::reference, reference.name(), reference.classCode(), 0, nullptr});
}

// Stores a copy of `object`, so later changes to the caller's descriptor do not show here. Copies
// of this descriptor share the nested one, which works because it is const.
void ActionDescriptor::putObject(std::uint32_t key, std::uint32_t classCode, const ActionDescriptor& object) {
  put(key, {Kind::object, QString(), classCode, 0, std::make_shared<const ActionDescriptor>(object)});
}

// The enumeration's type goes into the field that holds the class for references and objects;
// getEnumerated and toJson rely on that.
void ActionDescriptor::putEnumerated(std::uint32_t key, std::uint32_t type, std::uint32_t value) {
  put(key, {Kind::enumerated, QString(), type, value, nullptr});
}

// The pointer refers into `entries_`, so a later put may invalidate it.
const ActionDescriptor::Value* ActionDescriptor::find(std::uint32_t key) const {
  for (const auto& [existing, value] : entries_) {
    if (existing == key) return &value;
  }
  return nullptr;
}

const ActionDescriptor::Value& ActionDescriptor::expect(std::uint32_t key, Kind kind) const {
  const Value* value = find(key);
  if (!value) {
    throw AutomationError("The key " + charIdText(key).toStdString() + " is not present", invalidArgument);
  }
  if (value->kind != kind) {
    throw AutomationError("The key " + charIdText(key).toStdString() + " holds a " + kindNames[int(value->kind)],
                          invalidArgument);
  }
  return *value;
}

QString ActionDescriptor::getString(std::uint32_t key) const { return expect(key, Kind::string).text; }

QString ActionDescriptor::getPath(std::uint32_t key) const { return expect(key, Kind::path).text; }

ActionReference ActionDescriptor::getReference(std::uint32_t key) const {
  const Value& value = expect(key, Kind::reference);
  ActionReference reference;
  reference.putName(value.classCode, value.text);
  return reference;
}

// The kind check in expect comes before the dereference: putObject fills `object`, while the other
// put methods leave it null. The caller receives a copy.
std::pair<std::uint32_t, ActionDescriptor> ActionDescriptor::getObject(std::uint32_t key) const {
  const Value& value = expect(key, Kind::object);
  return {value.classCode, *value.object};
}

std::pair<std::uint32_t, std::uint32_t> ActionDescriptor::getEnumerated(std::uint32_t key) const {
  const Value& value = expect(key, Kind::enumerated);
  return {value.classCode, value.enumValue};
}

QJsonObject ActionDescriptor::toJson() const {
  QJsonArray items;
  for (const auto& [key, value] : entries_) {
    QJsonObject item{{QStringLiteral("key"), charIdText(key)},
                     {QStringLiteral("kind"), QLatin1String(kindNames[int(value.kind)])}};
    // An empty text is left out, and fromJson reads the missing field as empty again.
    if (!value.text.isEmpty()) item.insert(QStringLiteral("text"), value.text);
    if (value.classCode) item.insert(QStringLiteral("class"), charIdText(value.classCode));
    // Chosen by kind and not by a nonzero test, so that an enumeration value of 0 is still
    // written; fromJson requires the field.
    if (value.kind == Kind::enumerated) item.insert(QStringLiteral("value"), charIdText(value.enumValue));
    if (value.object) item.insert(QStringLiteral("object"), value.object->toJson());
    items.append(item);
  }
  return QJsonObject{{QStringLiteral("items"), items}};
}

ActionDescriptor ActionDescriptor::fromJson(const QJsonObject& json, int depth) {
  // Bounds the recursion, since the nesting comes from the other process and each nested object
  // adds one to `depth`.
  if (depth > maxDepth) malformed("objects nested too deep");
  ActionDescriptor descriptor;
  // Without "items" the result is an empty descriptor. An entry that is not an object fails on its
  // missing key, and of two entries with the same key the later one wins.
  for (const QJsonValue& entry : json.value(QStringLiteral("items")).toArray()) {
    const QJsonObject item = entry.toObject();
    const std::uint32_t key = codeField(item, "key");
    const QString kindName = item.value(QStringLiteral("kind")).toString();
    const QString text = item.value(QStringLiteral("text")).toString();
    if (kindName == QLatin1String("path")) {
      descriptor.putPath(key, text);
    } else if (kindName == QLatin1String("string")) {
      descriptor.putString(key, text);
    } else if (kindName == QLatin1String("reference")) {
      ActionReference reference;
      reference.putName(codeField(item, "class"), text);
      descriptor.putReference(key, reference);
    } else if (kindName == QLatin1String("object")) {
      descriptor.putObject(key, codeField(item, "class"),
                           fromJson(item.value(QStringLiteral("object")).toObject(), depth + 1));
    } else if (kindName == QLatin1String("enumerated")) {
      descriptor.putEnumerated(key, codeField(item, "class"), codeField(item, "value"));
    } else {
      // An unknown kind rejects the whole descriptor, so a caller does not receive one with
      // entries silently missing.
      malformed("unknown kind");
    }
  }
  return descriptor;
}

}  // namespace platform::standin
