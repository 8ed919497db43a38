// Settings held as attributes of one element, one row each: the attribute's
// name, the member of the record that holds it, the value it starts with and
// how it is read and written. A record (the root settings of Vandrel.XML, a
// proxy, the time-outs) lists its rows once; its reader, its writer and the
// Options fields that show it all go through them.
#pragma once

#include "model/xml/XmlAttributes.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

// How a row's attribute is read.
enum class SettingRead {
  keep,            // a number; when absent the value stays
  zero,            // a number; when absent 0
  text,            // when absent empty
  textOrKeep,      // when absent or empty the value stays
  one,             // a flag, on only as "1"
  notZero,         // a flag, off only as "0"
  setWhenOne,      // a flag the file can switch on but never off
  trueAsMinusOne,  // a flag "1" held as -1 (the FTP client's true), else 0; written as 1 or 0
  ciphered,        // only the ciphered form ("c2"); when absent or not deciphered the value stays
  notRead,         // written, never read
  // The root element's own rules, read by its reader (RootSettings).
  folderOrKeep,    // a folder (ends with a separator); when absent or empty the value stays
  folder,          // a folder (ends with a separator); when absent empty
  password,        // a stored password in any of its forms; written ciphered ("c2")
  passwordOrText,  // the ciphered form when present, else the attribute in clear; written ciphered
};

// Whether a row is written always or only when it is set (not empty, not off).
enum class SettingWrite { always, whenSet };

using PasswordEncoder = std::function<QString(const QString& plain)>;
// Nothing when the stored text cannot be deciphered.
using PasswordDecoder = std::function<std::optional<QString>(const QString& ciphered)>;

// A row of `Owner`'s table. `Groups` are records of their own rows held in
// the owner (read and written by their own tables under the row's attribute
// as prefix).
template <typename Owner, typename... Groups>
struct SettingRow {
  using Member = std::variant<std::monostate, int Owner::*, unsigned Owner::*, std::uint16_t Owner::*,
                              std::int16_t Owner::*, bool Owner::*, QString Owner::*, Groups Owner::*...>;

  const char* attribute;
  // None: `fixedValue` is written and nothing is read.
  Member member{};
  // The value the record starts with, as the file would hold it (a flag as
  // "1"); null: empty, 0 or off.
  const char* start = nullptr;
  SettingRead read = SettingRead::text;
  SettingWrite write = SettingWrite::always;
  // A number read below `least` is taken as `belowLeast`.
  qint64 least = std::numeric_limits<qint64>::min();
  qint64 belowLeast = 0;
  // Read only when the element has this attribute too (null: always).
  const char* onlyWith = nullptr;
  const char* fixedValue = nullptr;
  // A text read longer than this is cut (-1: no limit).
  qsizetype maxLength = -1;
  // A number read is converted by this first (older units).
  qint64 (*readAs)(qint64) = nullptr;
  // Written only for the records this holds for (read for all).
  bool (*writtenFor)(const Owner&) = nullptr;
  // A blank follows the attribute as written.
  bool blankAfter = false;

  bool isGroup() const { return (std::holds_alternative<Groups Owner::*>(member) || ...); }
  bool isPassword() const {
    return read == SettingRead::password || read == SettingRead::passwordOrText || read == SettingRead::ciphered;
  }
  bool isWrittenFor(const Owner& owner) const { return !writtenFor || writtenFor(owner); }
  // The attribute's name as written (a password's with "c2").
  QString writtenName() const {
    return QLatin1String(attribute) + (isPassword() ? QStringLiteral("c2") : QString());
  }
};

// A text read longer than `maxLength` characters, cut (and traced).
QString cutSettingText(const QString& value, const QString& name, qsizetype maxLength);
// Traces a stored password that its cipher does not take.
void traceUndecipheredSetting(const QString& name);

// A row's value: a number, a flag as 0 or 1 (-1 for `trueAsMinusOne`), or a
// text. Setting a number clamps it into the member's type.
template <typename Owner, typename... Groups>
qint64 settingNumber(const Owner& owner, const SettingRow<Owner, Groups...>& row) {
  return std::visit(
      [&](auto member) -> qint64 {
        using Member = decltype(member);
        if constexpr (std::is_same_v<Member, bool Owner::*>) {
          return owner.*member ? 1 : 0;
        } else if constexpr (std::is_same_v<Member, QString Owner::*>) {
          return leadingDecimal(owner.*member);
        } else if constexpr (std::is_member_object_pointer_v<Member>) {
          if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(owner.*member)>>) return owner.*member;
        }
        return 0;
      },
      row.member);
}

template <typename Owner, typename... Groups>
void setSettingNumber(Owner& owner, const SettingRow<Owner, Groups...>& row, qint64 value) {
  if (row.read == SettingRead::trueAsMinusOne) value = value != 0 ? -1 : 0;
  std::visit(
      [&](auto member) {
        using Member = decltype(member);
        if constexpr (std::is_same_v<Member, bool Owner::*>) {
          owner.*member = value != 0;
        } else if constexpr (std::is_same_v<Member, QString Owner::*>) {
          owner.*member = QString::number(value);
        } else if constexpr (std::is_member_object_pointer_v<Member>) {
          using Value = std::remove_cvref_t<decltype(owner.*member)>;
          if constexpr (std::is_integral_v<Value>) {
            owner.*member = Value(std::clamp<qint64>(value, std::numeric_limits<Value>::min(),
                                                     std::numeric_limits<Value>::max()));
          }
        }
      },
      row.member);
}

template <typename Owner, typename... Groups>
QString settingText(const Owner& owner, const SettingRow<Owner, Groups...>& row) {
  if (const auto* member = std::get_if<QString Owner::*>(&row.member)) return owner.**member;
  return QString::number(settingNumber(owner, row));
}

template <typename Owner, typename... Groups>
void setSettingText(Owner& owner, const SettingRow<Owner, Groups...>& row, const QString& value) {
  if (const auto* member = std::get_if<QString Owner::*>(&row.member)) {
    owner.**member = value;
  } else if (std::holds_alternative<bool Owner::*>(row.member) || row.read == SettingRead::trueAsMinusOne) {
    setSettingNumber(owner, row, value == QStringLiteral("1"));
  } else {
    setSettingNumber(owner, row, leadingDecimal(value));
  }
}

// Gives every row's member its start value.
template <typename Owner, typename... Groups>
void setStartValues(Owner& owner, std::span<const SettingRow<Owner, Groups...>> rows) {
  for (const auto& row : rows) {
    if (row.isGroup() || std::holds_alternative<std::monostate>(row.member)) continue;
    setSettingText(owner, row, row.start ? QString::fromLatin1(row.start) : QString());
  }
}

// A number into the member's type as the readers always converted it
// (wrapped, not clamped), then raised to the row's least value.
template <typename Owner, typename... Groups>
void readSettingNumber(Owner& owner, const SettingRow<Owner, Groups...>& row, qint64 value) {
  if (row.readAs) value = row.readAs(value);
  std::visit(
      [&](auto member) {
        if constexpr (std::is_member_object_pointer_v<decltype(member)>) {
          using Value = std::remove_cvref_t<decltype(owner.*member)>;
          if constexpr (std::is_integral_v<Value>) {
            owner.*member = Value(value);
            if (qint64(owner.*member) < row.least) owner.*member = Value(row.belowLeast);
          }
        }
      },
      row.member);
}

// Reads a row's attribute (`prefix` before its name) by the row's rule; the
// root element's own rules and groups are its reader's.
template <typename Owner, typename... Groups>
void readSettingRow(Owner& owner, const SettingRow<Owner, Groups...>& row, const XmlAttributes& element,
                    const QString& prefix, const PasswordDecoder& decipher = {}) {
  const QString name = prefix + QLatin1String(row.attribute);
  if (row.read == SettingRead::ciphered) {
    const std::optional<QString> stored = element.attribute(name + QStringLiteral("c2"));
    if (!stored) return;
    if (const std::optional<QString> plain = decipher ? decipher(*stored) : std::nullopt) {
      setSettingText(owner, row, cutSettingText(*plain, name, row.maxLength));
    } else {
      traceUndecipheredSetting(name + QStringLiteral("c2"));
    }
    return;
  }
  const std::optional<QString> value = element.attribute(name);
  const auto text = [&](const QString& read) { setSettingText(owner, row, cutSettingText(read, name, row.maxLength)); };
  switch (row.read) {
    case SettingRead::keep:
      if (value) readSettingNumber(owner, row, leadingDecimal(*value));
      break;
    case SettingRead::zero: readSettingNumber(owner, row, value ? leadingDecimal(*value) : 0); break;
    case SettingRead::text: text(value.value_or(QString())); break;
    case SettingRead::textOrKeep:
      if (value && !value->isEmpty()) text(*value);
      break;
    case SettingRead::one:
    case SettingRead::trueAsMinusOne: setSettingNumber(owner, row, value == QStringLiteral("1")); break;
    case SettingRead::notZero: setSettingNumber(owner, row, value != QStringLiteral("0")); break;
    case SettingRead::setWhenOne:
      if (value == QStringLiteral("1")) setSettingNumber(owner, row, 1);
      break;
    default: break;
  }
}

// The attribute and value a row writes for `owner`; nothing when it writes
// none. A password is written ciphered by `cipher`.
template <typename Owner, typename... Groups>
std::optional<std::pair<QString, QString>> writtenSetting(const Owner& owner, const SettingRow<Owner, Groups...>& row,
                                                          const PasswordEncoder& cipher) {
  if (!row.isWrittenFor(owner)) return std::nullopt;
  const QString name = row.writtenName();
  if (std::holds_alternative<std::monostate>(row.member)) return std::pair(name, QString::fromLatin1(row.fixedValue));
  if (row.isPassword()) return std::pair(name, cipher ? cipher(settingText(owner, row)) : QString());
  if (row.read == SettingRead::trueAsMinusOne) {
    return std::pair(name, settingNumber(owner, row) == -1 ? QStringLiteral("1") : QStringLiteral("0"));
  }
  const QString value = settingText(owner, row);
  if (row.write == SettingWrite::whenSet) {
    if (value.isEmpty()) return std::nullopt;
    if (std::holds_alternative<bool Owner::*>(row.member) && settingNumber(owner, row) == 0) return std::nullopt;
  }
  return std::pair(name, value);
}

// ` name="value"` with the value escaped.
void appendSettingAttribute(QString& text, const QString& name, const QString& value);

// A record's rows under `prefix`: read from the element, or appended to `text`.
template <typename Owner>
void readSettingRows(Owner& owner, std::span<const SettingRow<Owner>> rows, const XmlAttributes& element,
                     const QString& prefix, const PasswordDecoder& decipher = {}) {
  for (const auto& row : rows) readSettingRow(owner, row, element, prefix, decipher);
}

template <typename Owner>
void writeSettingRows(QString& text, const Owner& owner, std::span<const SettingRow<Owner>> rows,
                      const QString& prefix, const PasswordEncoder& cipher = {}) {
  for (const auto& row : rows) {
    if (const auto written = writtenSetting(owner, row, cipher)) {
      appendSettingAttribute(text, prefix + written->first, written->second);
      if (row.blankAfter) text += QLatin1Char(' ');
    }
  }
}
