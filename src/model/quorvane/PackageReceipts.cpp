/*
 * Keeps the receipts in order of arrival, with every access under one lock. A receipt enters
 * through add() with an empty marker, writeXML() stamps it with the id of the package that carries
 * it, and removeConfirmed() drops those whose stamp equals the confirmed id.
 */
#include "model/quorvane/PackageReceipts.h"

#include "app/Logs.h"
#include "model/xml/CSave.h"
#include "model/xml/XmlText.h"

bool packageReceiptsType::add(const QString& packageId) {
  std::lock_guard lock(mutex_);
  // Cut before comparing, because stored ids are cut too; a longer id would otherwise never match
  // its own entry.
  const QString id = packageId.left(PackageReceiptEntry::maxPackageId);
  for (const PackageReceiptEntry& entry : entries_) {
    if (entry.packageId.compare(id, Qt::CaseInsensitive) == 0) return true;
  }
  entries_.emplace_back(id);
  return false;
}

void packageReceiptsType::writeXML(QString& text, const QString& outgoingPackageId) {
  std::lock_guard lock(mutex_);
  if (entries_.empty()) return;
  text += QLatin1String("<packagereceipts>\n");
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    text += QLatin1String("<packagereceipt packageid=\"") + xmlEscapeCopy(it->packageId) + QLatin1String("\"/>");
    // A later package overwrites the stamp, so the receipt then waits for that package's
    // confirmation.
    it->text = outgoingPackageId.left(maxMarker);
  }
  text += QLatin1String("</packagereceipts>\n");
}

void packageReceiptsType::removeConfirmed(const QString& outgoingPackageId) {
  std::lock_guard lock(mutex_);
  const QString marker = outgoingPackageId.left(maxMarker);
  std::erase_if(entries_, [&](const PackageReceiptEntry& entry) {
    // An empty marker means that no package has carried the receipt yet; it must stay even if the
    // confirmed id is empty.
    return !entry.text.isEmpty() && entry.text.compare(marker, Qt::CaseInsensitive) == 0;
  });
}

void packageReceiptsType::load(const QString& dbFolder) {
  CSave reader;
  if (!reader.load("%sQuorvanereceipts.dat", dbFolder)) return;
  std::lock_guard lock(mutex_);
  std::vector<PackageReceiptEntry> loaded;
  while (reader.readLine()) {
    if (auto entry = PackageReceiptEntry::read(reader)) {
      entry->text = entry->text.left(maxMarker);
      loaded.push_back(std::move(*entry));
    } else {
      writelog("packageReceiptsType::load Could not load %s", QString::fromUtf8(reader.rawLine()));
    }
  }
  debugLog("packageReceiptsType::load list contains %i entries", int(loaded.size()));
  entries_ = std::move(loaded);
}

bool packageReceiptsType::save(const QString& dbFolder) {
  CSave out;
  {
    std::lock_guard lock(mutex_);
    out.reset(qsizetype(entries_.size()) * 150);
    for (const PackageReceiptEntry& entry : entries_) entry.write(out);
  }
  // Written after the lock is released, so add() does not wait for the disk.
  return out.save(CSave::noBackup, "%sQuorvanereceipts.dat", dbFolder);
}

std::vector<PackageReceiptEntry> packageReceiptsType::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}
