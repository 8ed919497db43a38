// The one read loop of the program: reads a descriptor to its end (or a range
// of it) in fixed blocks and writes each block into a stage (a chain of hash,
// deflate, write, ...), then finishes the stage. The copy engine, the zip
// writer and reader, the wait file backup and the digests all read through it.
#pragma once

#include "app/bytes/ByteStage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// Part of a file: an item inside an archive.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct PumpControl {
  std::size_t blockSize = 1 << 20;
  // Asked before every block; false stops the pump. Unset: always go on.
  std::function<bool()> keepGoing;
  // Bytes passed on so far, after every block.
  std::function<void(std::uint64_t bytesDone)> progress;
  // Only these bytes, read with pread: the descriptor's offset stays where
  // its owner left it. Unset: from the current offset to the end.
  std::optional<ByteRange> range = std::nullopt;
};

struct PumpOutcome {
  std::uint64_t bytes = 0;  // read and accepted by the stage
  bool stopped = false;     // keepGoing said no
  bool readFailed = false;  // `error` is the errno of the read
  bool stageFailed = false; // a write or the finish of the stage failed
  bool endedEarly = false;  // the file ended inside the range
  int error = 0;
  // Every byte up to the end went through and the stage finished.
  bool complete() const { return !stopped && !readFailed && !stageFailed && !endedEarly; }
};

// Reads from the descriptor's current offset (or the range). The stage is
// finished only when the end was reached; after a stop or a failure it is
// left unfinished.
PumpOutcome pumpBytes(int fd, ByteStage& stage, const PumpControl& control = {});
