// The receipts of packages received from Quorvane: each id is acknowledged
// in every outgoing package until Quorvane confirms the package that carried
// it; while listed, a second copy of the same package is recognised.
// Kept across restarts in Quorvanereceipts.dat.
#pragma once

#include "model/quorvane/PackageReceiptEntry.h"

#include <QString>

#include <mutex>
#include <vector>

class packageReceiptsType {
 public:
  static constexpr qsizetype maxMarker = 39;

  // True when the id is listed already (ignoring case); otherwise appends it.
  bool add(const QString& packageId);
  // Appends the <packagereceipts> block (newest receipt first) and marks every
  // receipt with the outgoing package's id; nothing when the list is empty.
  void writeXML(QString& text, const QString& outgoingPackageId);
  // Drops every receipt that the confirmed package carried.
  void removeConfirmed(const QString& outgoingPackageId);

  // "Quorvanereceipts.dat" in `dbFolder` (a trailing separator). A missing
  // file is an empty list; malformed lines are logged and dropped.
  void load(const QString& dbFolder);
  bool save(const QString& dbFolder);

  std::vector<PackageReceiptEntry> entries() const;

 private:
  mutable std::recursive_mutex mutex_;
  std::vector<PackageReceiptEntry> entries_;
};
