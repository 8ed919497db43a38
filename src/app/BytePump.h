// The one read loop of the program: reads a descriptor to its end in fixed
// blocks and writes each block into a stage (a chain of hash, deflate, write,
// ...), then finishes the stage. The copy engine, the zip writer, the wait
// file backup and the digest of found files all read through it.
#pragma once

#include "app/ByteStage.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct PumpControl {
  std::size_t blockSize = 1 << 20;
  // Asked before every block; false stops the pump. Unset: always go on.
  std::function<bool()> keepGoing;
  // Bytes passed on so far, after every block.
  std::function<void(std::uint64_t bytesDone)> progress;
};

struct PumpOutcome {
  std::uint64_t bytes = 0;  // read and accepted by the stage
  bool stopped = false;     // keepGoing said no
  bool readFailed = false;  // `error` is the errno of the read
  bool stageFailed = false; // a write or the finish of the stage failed
  int error = 0;
  // Every byte up to the end went through and the stage finished.
  bool complete() const { return !stopped && !readFailed && !stageFailed; }
};

// Reads from the descriptor's current offset. The stage is finished only when
// the end was reached; after a stop or a failure it is left unfinished.
PumpOutcome pumpBytes(int fd, ByteStage& stage, const PumpControl& control = {});
