// The event objects of the Photoshop stand-in's automation interface: the
// descriptor (keyed parameters of an event and its result) and the
// reference (names an object such as a recorded action). Both are plain
// values on the caller's side; an executed event sends them to the
// application process and receives the result descriptor back
// (PhotoshopApplication.h).
//
// Keys, classes and enumerations are four-character codes held as one
// 32-bit number, first character in the high byte ("JPEG" = 1246774599).
#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform::standin {

// The code of a four-character text (trailing blanks belong to it).
constexpr std::uint32_t charId(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}
// The four characters of a code (Latin-1).
QString charIdText(std::uint32_t code);
// The code of a four-character text; nullopt for any other length or a
// character beyond Latin-1.
std::optional<std::uint32_t> charIdOf(const QString& text);

class ActionReference {
 public:
  void putName(std::uint32_t classCode, const QString& name);
  bool isEmpty() const { return classCode_ == 0; }
  std::uint32_t classCode() const { return classCode_; }
  const QString& name() const { return name_; }

 private:
  std::uint32_t classCode_ = 0;
  QString name_;
};

class ActionDescriptor {
 public:
  enum class Kind { path, string, reference, object, enumerated };
  struct Value {
    Kind kind = Kind::string;
    QString text;                 // path, string, the reference's name
    std::uint32_t classCode = 0;  // reference and object class, enumeration type
    std::uint32_t enumValue = 0;
    std::shared_ptr<const ActionDescriptor> object;
  };

  // A put replaces the key's value; keys keep the order of their first put.
  void putPath(std::uint32_t key, const QString& path);
  void putString(std::uint32_t key, const QString& text);
  void putReference(std::uint32_t key, const ActionReference& reference);
  void putObject(std::uint32_t key, std::uint32_t classCode, const ActionDescriptor& object);
  void putEnumerated(std::uint32_t key, std::uint32_t type, std::uint32_t value);
  void clear() { entries_.clear(); }

  bool hasKey(std::uint32_t key) const { return find(key) != nullptr; }
  std::size_t count() const { return entries_.size(); }
  // The value under `key`; throws AutomationError (a missing key or another
  // kind of value) as the application does.
  QString getString(std::uint32_t key) const;
  QString getPath(std::uint32_t key) const;
  ActionReference getReference(std::uint32_t key) const;
  // The object's class and descriptor.
  std::pair<std::uint32_t, ActionDescriptor> getObject(std::uint32_t key) const;
  std::pair<std::uint32_t, std::uint32_t> getEnumerated(std::uint32_t key) const;
  const Value* find(std::uint32_t key) const;

  // The wire form between the program and the application process.
  QJsonObject toJson() const;
  // Throws AutomationError on a malformed form (unknown kinds, bad codes,
  // objects nested deeper than `maxDepth`).
  static ActionDescriptor fromJson(const QJsonObject& json, int depth = 0);
  static constexpr int maxDepth = 8;

 private:
  const Value& expect(std::uint32_t key, Kind kind) const;
  void put(std::uint32_t key, Value value);

  std::vector<std::pair<std::uint32_t, Value>> entries_;
};

}  // namespace platform::standin
