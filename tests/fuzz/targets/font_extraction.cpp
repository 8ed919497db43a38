// A PDF arriving in a hot folder that extracts fonts: its embedded fonts
// written into the Fonts folder as intake writes them (no converter). Every
// file written must stay inside the Fonts folder.
#include "FuzzSupport.h"

#include "engine/pdftext/PdfTextJobs.h"

#include <QDirIterator>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("in/job.pdf"), fuzzsupport::bytes(data, size));
  pdf::FontSettings fonts;
  fonts.fontsFolder = scratch + QStringLiteral("Fonts");
  pdftext::extractFonts(fonts, path, path);
  QDirIterator files(scratch, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString file = files.next();
    if (file != path && !file.startsWith(fonts.fontsFolder + QLatin1Char('/'))) std::abort();
  }
  return 0;
}
