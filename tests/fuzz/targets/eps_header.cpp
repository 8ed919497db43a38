// An EPS file from outside: its DOS EPS header read, its TIFF preview taken
// out, and the file written again with a new preview.
#include "FuzzSupport.h"

#include "app/CWException.h"
#include "convert/types/EpsPreviewFile.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("in.eps"), fuzzsupport::bytes(data, size));
  const QString tiff = fuzzsupport::writeScratchFile(QStringLiteral("new.tif"), "II*\0preview");
  const QString extracted = fuzzsupport::scratchFolder() + QStringLiteral("old.tif");
  const QString output = fuzzsupport::scratchFolder() + QStringLiteral("out.eps");
  try {
    epsFileType eps;
    eps.open(path);
    if (eps.kind() == epsFileType::withPreview) {
      eps.extractPreview(extracted);
      if (QFileInfo(extracted).size() != qint64(eps.tiffLength())) __builtin_trap();
    }
    if (eps.kind() == epsFileType::notEps) return 0;
    eps.writeWithPreview(output, tiff);
    const qint64 postScript = eps.kind() == epsFileType::plainPostScript ? qint64(size) : qint64(eps.postScriptLength());
    if (QFileInfo(output).size() != 32 + postScript + QFileInfo(tiff).size()) __builtin_trap();
  } catch (const CWException&) {
  }
  return 0;
}
