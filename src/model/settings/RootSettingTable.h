// The attributes of the root element of Vandrel.XML, one row each, in the
// order the settings file writes them: the attribute's name, the member of
// RootSettings that holds it, the value it starts with and how it is read
// and written. The reader, the writer and the Options pages all go through
// these rows, so a setting is named here once.
//
// The time-outs and the proxies are groups of rows of their own
// (timeOutRows, proxySettingRows) under their row's attribute as prefix.
//
// What a row cannot say stays as code beside the reader and writer: the
// password key (read first, as every password depends on it), the alert
// mail account (written where the file had it), the counters of older files
// (read, never written) and the kept attributes.
#pragma once

#include "model/settings/RootSettings.h"
#include "model/xml/SettingRows.h"

#include <QString>

#include <span>
#include <string>
#include <string_view>
#include <variant>

using RootSettingRow = SettingRow<RootSettings, timeOutsType, proxyType>;

// Every row in the order the writer puts them.
std::span<const RootSettingRow> rootSettingRows();
// The row of an attribute of the root's own (no group's); a name without a
// row is a fault of the caller: std::out_of_range.
const RootSettingRow& rootSetting(std::string_view attribute);

// A setting of the root element by the name it is written as: a row of the
// root's own, or a row of one of its groups (`httpconnecttimeout`,
// `ftpproxyhost`; a password without its "c2"). Of a proxy's two
// `proxyauthentication` rows it is the one its proxy writes.
class RootSettingSlot {
 public:
  // A name without a row is a fault of the caller: std::out_of_range.
  explicit RootSettingSlot(std::string_view attribute);

  qint64 number(const RootSettings& settings) const;
  void setNumber(RootSettings& settings, qint64 value) const;
  QString text(const RootSettings& settings) const;
  void setText(RootSettings& settings, const QString& value) const;
  bool holdsText() const;

 private:
  // Calls `use` with the record that holds the setting and its row.
  template <typename Settings, typename Use>
  decltype(auto) apply(Settings& settings, Use&& use) const;

  const RootSettingRow* row_;  // the root's row, or the group's
  std::string inGroup_;        // the name in the group; empty: a row of the root's own
};
