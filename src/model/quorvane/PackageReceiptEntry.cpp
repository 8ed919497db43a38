/*
 * Makes one receipt stamped with the current tick, and turns it into a tab-separated line and
 * back. A line without exactly two fields gives nullopt, which leaves the handling to the caller.
 */
#include "model/quorvane/PackageReceiptEntry.h"

#include "model/xml/CSave.h"
#include "platform/Clock.h"

PackageReceiptEntry::PackageReceiptEntry(const QString& id, QString marker)
    : tick(platform::tickCount()), text(std::move(marker)), packageId(id.left(maxPackageId)) {}

void PackageReceiptEntry::touch() { tick = platform::tickCount(); }

std::optional<PackageReceiptEntry> PackageReceiptEntry::read(const CSave& reader) {
  if (reader.fieldCount() != 2) return std::nullopt;
  return PackageReceiptEntry(reader.field(0).toString(), reader.field(1).toString());
}

void PackageReceiptEntry::write(CSave& writer) const { writer.addLine("%s\t%s", packageId, text); }
