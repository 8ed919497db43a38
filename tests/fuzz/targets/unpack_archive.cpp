// A zip archive as a distribution unpacks it into its target folder: nothing
// may land anywhere but below the target, whatever the archive holds.
#include "FuzzSupport.h"

#include "actions/UnpackArchive.h"
#include "app/CWException.h"

#include <QDirIterator>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString archive = fuzzsupport::writeScratchFile(QStringLiteral("in.zip"), fuzzsupport::bytes(data, size));
  const QString target = fuzzsupport::scratchFolder() + QStringLiteral("target/");
  QDir().mkpath(target);
  actions::UnpackRequest request{archive, QStringLiteral("in.zip"), target,
                                 {OverwriteMode::overwrite, QStringLiteral("-$version")}, {}, {}};
  try {
    actions::unpackArchive(request, true);
  } catch (const CWException&) {
  }
  QDirIterator all(fuzzsupport::scratchFolder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                   QDirIterator::Subdirectories);
  while (all.hasNext()) {
    const QString path = all.next();
    if (path != archive && !path.startsWith(target) && path + u'/' != target) std::abort();
  }
  return 0;
}
