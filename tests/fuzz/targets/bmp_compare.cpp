// Two BMP files compared pixel by pixel as Compare image compares an
// arriving image with its other file; the first two bytes give the length of
// the first file, the rest is the second.
#include "FuzzSupport.h"

#include "convert/types/CBmpFile.h"

#include <QDir>
#include <QFile>

namespace {

void writeScratch(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t first = std::min<std::size_t>((std::size_t(data[0]) << 8 | data[1]), size - 2);
  const QDir scratch(fuzzsupport::scratchFolder());
  const QString a = scratch.filePath(QStringLiteral("a.bmp"));
  const QString b = scratch.filePath(QStringLiteral("b.bmp"));
  writeScratch(a, fuzzsupport::bytes(data + 2, first));
  writeScratch(b, fuzzsupport::bytes(data + 2 + first, size - 2 - first));
  CBmpFile bmp;
  bmp.compare(a, b, 6);
  return 0;
}
