// A gzip stream as the Quorvane client receives it, with a limit on the
// decoded size as the client sets one; the first byte chooses the size of the
// pieces it arrives in.
#include "FuzzSupport.h"

#include "engine/quorvane/GzipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const qsizetype piece = qsizetype(data[0]) + 1;
  const QByteArray stream = fuzzsupport::bytes(data + 1, size - 1);
  constexpr qint64 outputLimit = qint64(1) << 20;
  GzipReader reader(outputLimit);
  for (qsizetype at = 0; at < stream.size() && !reader.failed(); at += piece) {
    reader.write(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
  }
  reader.finish();
  return 0;
}
