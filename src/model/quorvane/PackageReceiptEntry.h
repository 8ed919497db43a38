// One receipt of a package received from Quorvane: acknowledged in every
// outgoing package until Quorvane confirms it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class CSave;

struct PackageReceiptEntry {
  static constexpr qsizetype maxPackageId = 99;

  // Made now, with the id cut to 99 characters.
  explicit PackageReceiptEntry(const QString& packageId, QString marker = {});
  void touch();
  // From the reader's current line: exactly two fields (id, marker).
  static std::optional<PackageReceiptEntry> read(const CSave& reader);
  // One line "id<TAB>marker".
  void write(CSave& writer) const;

  std::uint64_t tick = 0;
  QString text;  // the marker
  QString packageId;
};
