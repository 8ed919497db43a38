// A PDF's spot-colour definitions scanned as the CMYK equivalence reads
// them, every definition given its own values and the file written back.
#include "FuzzSupport.h"

#include "app/CWException.h"
#include "convert/types/CmykSeparations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("in.pdf"), fuzzsupport::bytes(data, size));
  try {
    convert::CSeparations separations;
    separations.load(path);
    for (const auto& entry : separations.entries()) entry->copyFrom(*entry);
    separations.save(fuzzsupport::scratchFolder() + QStringLiteral("out.pdf"));
  } catch (const CWException&) {
  }
  return 0;
}
