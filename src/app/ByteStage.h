// One stage of a byte pipeline: bytes are written through it in chunks of any
// size and finish() ends the stream. The copy engine, the zip writer and the
// FTP stream file chain small stages (hash, deflate, write) instead of each
// running its own read-hash-write loop.
#pragma once

#include <QByteArrayView>

class ByteStage {
 public:
  virtual ~ByteStage() = default;
  // False when the stage failed; later writes are then pointless.
  virtual bool write(QByteArrayView bytes) = 0;
  virtual bool finish() = 0;
};
