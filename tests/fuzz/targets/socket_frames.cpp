// The control stream of the socket link, cut into request frames. The first
// byte chooses the size of the pieces the stream arrives in.
#include "FuzzSupport.h"

#include "app/CWException.h"
#include "engine/socket/SocketFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const qsizetype piece = qsizetype(data[0]) + 1;
  const QByteArray stream = fuzzsupport::bytes(data + 1, size - 1);
  socketlink::RequestFrameReader reader;
  std::vector<socketlink::RequestFrame> frames;
  try {
    for (qsizetype at = 0; at < stream.size(); at += piece) {
      reader.feed(stream.constData() + at, std::min(piece, stream.size() - at), frames);
    }
  } catch (const CWException&) {
    // A length out of range ends the stream.
  }
  return 0;
}
