// A zip archive as the reader opens, lists and unzips it below a root folder.
#include "FuzzSupport.h"

#include "app/zip/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("in.zip"), fuzzsupport::bytes(data, size));
  const QString root = fuzzsupport::scratchFolder() + QStringLiteral("root");
  QDir().mkpath(root);
  const std::unique_ptr<zip::ZipReader> reader = zip::ZipReader::open(path, root);
  if (!reader) return 0;
  // A hostile count must not make this loop long: the reader bounds it by the archive.
  for (int i = 0; i < reader->itemCount() && i < 64; ++i) {
    zip::Item item;
    if (reader->getItem(i, item) != zip::ok) continue;
    reader->unzipItem(i);
    reader->unzipItem(i, QStringLiteral("renamed"));
  }
  return 0;
}
