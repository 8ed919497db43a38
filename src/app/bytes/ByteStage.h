// One stage of a byte pipeline: bytes are written through it in chunks of any
// size and finish() ends the stream; the bytes are valid only during the
// call. The copy engine, the zip writer, the wait-file backup, the digests and
// the FTP stream file chain small stages (hash, deflate, write) behind one
// read loop (BytePump.h) instead of each running a loop of its own.
#pragma once

#include <QByteArrayView>

#include <cstddef>

class ByteStage {
 public:
  virtual ~ByteStage() = default;
  // False when the stage failed; later writes are then pointless.
  virtual bool write(QByteArrayView bytes) = 0;
  virtual bool finish() = 0;
  // A buffer of at least `size` bytes that the writer may fill and pass to
  // the next write(), which then takes it without a copy (a stage that hands
  // blocks to another thread); nullptr when the stage offers none.
  virtual char* reserve(std::size_t size) { return nullptr; }
};
