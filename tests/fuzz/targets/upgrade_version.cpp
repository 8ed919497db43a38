// The files of an upgrade check: the version file the upgrade account sends
// (its first line, at most 1,999 bytes, is the newest version) and the
// checksum file of the download (split at "%%"), read as the upgrade reads them.
#include "FuzzSupport.h"

#include "engine/support/UpgradeDownload.h"
#include "engine/support/UpgradeVersion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 2);
  const QString version = fuzzsupport::writeScratchFile(QStringLiteral("vandrel_upgrade/version.txt"), parts.front());
  const QString checksums = fuzzsupport::writeScratchFile(QStringLiteral("upgrade.sha256"), parts.back());
  const QString newest = newestUpgradeVersion(version);
  if (newest.size() > 1999 || newest != newest.trimmed()) std::abort();
  UpgradeDownload::expectedChecksum(checksums);
  return 0;
}
