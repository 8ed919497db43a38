// The InDesign font library: fontlist.dat read, looked up by full and
// PostScript name, written back and read again; a font file of a document's
// Fonts folder added to the library (FreeType reads its faces). Parts split
// at "%%": fontlist.dat, the name looked up (its first line), the font file.
// Every folder lies in the scratch folder.
#include "FuzzSupport.h"

#include "app/CWException.h"
#include "indesign/CFontList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 3);
  fuzzsupport::writeScratchFile(QStringLiteral("db/fontlist.dat"), parts[0]);
  QDir().mkpath(scratch + QStringLiteral("fonts"));
  QDir().mkpath(scratch + QStringLiteral("program-fonts"));
  CFontList list(scratch + QStringLiteral("fonts/"), scratch + QStringLiteral("db/"),
                 scratch + QStringLiteral("program-fonts/"));
  list.load();
  const QString name = normalizeFontName(
      parts.size() > 1 ? QString::fromUtf8(parts[1]).section(QLatin1Char('\n'), 0, 0) : QStringLiteral("Helvetica"));
  QStringList files;
  list.findByFullnameName(name, files);
  list.findByPSName(name, files);
  if (parts.size() > 2) {
    const QString font = fuzzsupport::writeScratchFile(QStringLiteral("job/Fonts/face.otf"), parts[2]);
    try {
      list.processFile(font, CFontList::singleFile);
    } catch (const CWException&) {
    }
  }
  list.saveList();
  list.load();
  return 0;
}
