// The attributes of the root element of Vandrel.XML, one row each, in the
// order the settings file writes them: the attribute's name, the member of
// RootSettings that holds it, the value it starts with and how it is read
// and written. The reader, the writer and the Options pages all go through
// these rows, so a setting is named here once.
//
// What a row cannot say stays as code beside the reader and writer: the
// password key (read first, as every password depends on it), the alert
// mail account (written where the file had it), the counters of older files
// (read, never written) and the kept attributes.
#pragma once

#include "model/settings/RootSettings.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <variant>

// How a row's attribute is read.
enum class RootRead {
  keep,            // a number; when absent the value stays
  zero,            // a number; when absent 0
  text,            // when absent empty
  textOrKeep,      // when absent or empty the value stays
  folderOrKeep,    // a folder (ends with a separator); when absent or empty the value stays
  folder,          // a folder (ends with a separator); when absent empty
  one,             // a flag, on only as "1"
  notZero,         // a flag, off only as "0"
  setWhenOne,      // a flag the file can switch on but never off
  password,        // a stored password in any of its forms; written ciphered ("c2")
  passwordOrText,  // the ciphered form when present, else the attribute in clear; written ciphered
  notRead,         // asked, so never kept, but its value not taken
};

// Whether a row is written always or only when it is set (not empty, not off).
enum class RootWrite { always, whenSet };

using RootSettingMember =
    std::variant<std::monostate, int RootSettings::*, unsigned RootSettings::*, std::uint16_t RootSettings::*,
                 std::int16_t RootSettings::*, bool RootSettings::*, QString RootSettings::*,
                 timeOutsType RootSettings::*, proxyType RootSettings::*>;

struct RootSettingRow {
  const char* attribute;
  // None: `fixedValue` is written and nothing is read.
  // timeOutsType and proxyType: a group of attributes with its own reader and
  // writer, and its own start values.
  RootSettingMember member{};
  // The value a RootSettings starts with, as the file would hold it (a flag
  // as "1"); null: empty, 0 or off. The folders below the program's folders
  // are the constructor's.
  const char* start = nullptr;
  RootRead read = RootRead::text;
  RootWrite write = RootWrite::always;
  // A number read below `least` is taken as `belowLeast`.
  qint64 least = std::numeric_limits<qint64>::min();
  qint64 belowLeast = 0;
  // Read only when the file has this attribute too (null: always).
  const char* onlyWith = nullptr;
  const char* fixedValue = nullptr;

  bool isGroup() const {
    return std::holds_alternative<timeOutsType RootSettings::*>(member) ||
           std::holds_alternative<proxyType RootSettings::*>(member);
  }
  bool isPassword() const { return read == RootRead::password || read == RootRead::passwordOrText; }
};

// Every row in the order the writer puts them.
std::span<const RootSettingRow> rootSettingRows();
// Gives every row's member its start value.
void setStartValues(RootSettings& settings);
// The row of an attribute; a name without a row is a fault of the caller: std::out_of_range.
const RootSettingRow& rootSetting(std::string_view attribute);

// A row's value: a number, a flag as 0 or 1, or a text. Setting a number
// clamps it into the member's type.
qint64 settingNumber(const RootSettings& settings, const RootSettingRow& row);
void setSettingNumber(RootSettings& settings, const RootSettingRow& row, qint64 value);
QString settingText(const RootSettings& settings, const RootSettingRow& row);
void setSettingText(RootSettings& settings, const RootSettingRow& row, const QString& value);
