// The copy loop of both copies (copyFile, copyFile2): reads the source once
// and writes every block to the target. With a hash and more than one block, the blocks are read
// into a ring of fixed slots and hashed on a helper thread while this thread
// writes them and reads the next ones (app/bytes/ThreadedStage.h): a copy
// costs the slower of hashing and I/O, not their sum, and the hash sees
// exactly the bytes written, since both use the same slot.
#pragma once

#include "app/bytes/BytePump.h"
#include "engine/copy/CopyEngine.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class ByteStage;

namespace copyengine {

struct StreamCopyOutcome {
  PumpOutcome pump;  // on a failed write, pump.error is its errno
  // The hash failed on its thread (it threw): why. The copy stopped there.
  QString hashFailure;
};

// `length` is the source's length when it was opened (it sizes the slots).
StreamCopyOutcome streamCopy(int in, int out, ByteStage* hash, std::uint64_t length, const CopyControl& control);

// The ring's slots for a hashed copy of `length` bytes: a quarter of the
// file in whole pages, at least 64 KiB (or the block size) and at most the
// block size, so a file of a few blocks is hashed while its later parts are
// read and written. 0 for a file that fits one block: it is hashed on the
// copying thread (on a virtual machine, starting a thread on the other core
// and waking the copying thread again cost more than the overlap saves).
std::size_t hashSlotSize(std::uint64_t length, std::size_t blockSize);

}  // namespace copyengine
