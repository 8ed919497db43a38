#include "engine/copy/StreamCopy.h"

#include "app/bytes/ByteStages.h"
#include "app/bytes/ThreadedStage.h"
#include "app/Logs.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace copyengine {

namespace {

// Whole pages. A 1,000,000-byte file is read into a buffer of its own size
// rounded up, below the 1 MiB from which the allocator maps each block anew
// (platform/HeapSettings.h): it comes from the heap already faulted in.
constexpr std::size_t slotUnit = 4 << 10;
constexpr std::size_t smallestSlot = 64 << 10;
constexpr std::size_t ringBytes = 4 << 20;

}  // namespace

std::size_t hashSlotSize(std::uint64_t length, std::size_t blockSize) {
  if (length <= blockSize) return 0;
  const std::uint64_t quarter = (length + 3) / 4;
  const std::uint64_t rounded = (quarter + slotUnit - 1) / slotUnit * slotUnit;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(rounded, std::min(smallestSlot, blockSize), blockSize));
}

StreamCopyOutcome streamCopy(int in, int out, ByteStage* hash, std::uint64_t length, const CopyControl& control) {
  std::size_t blockSize = std::max<std::size_t>(control.blockSize, 4096);
  DescriptorSink target(out);
  std::optional<ThreadedStage> hashing;
  ByteStage* hashStage = hash;
  if (const std::size_t slot = hash ? hashSlotSize(length, blockSize) : 0; slot > 0) {
    // No more slots than the file fills: a 1 MB copy holds 1 MB, not the whole ring.
    const std::uint64_t filled = (length + slot - 1) / slot;
    const auto slots = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(4, ringBytes / slot), filled));
    try {
      hashStage = &hashing.emplace(*hash, slot, slots);
      blockSize = slot;  // the pump reads straight into the slots
    } catch (const std::system_error& e) {
      // No thread to be had: the hash runs here, as for a short file.
      debugLog("copy hashes on its own thread, no helper thread: %s", QString::fromLocal8Bit(e.what()));
    }
  }
  if (!hashing) {
    // One read takes the file, into a buffer no larger than it needs.
    blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, (length + slotUnit) / slotUnit * slotUnit));
  }
  TeeStage stages{hashStage, &target};
  StreamCopyOutcome outcome;
  outcome.pump = pumpBytes(in, stages, {blockSize, control.keepGoing, control.progress});
  if (outcome.pump.stageFailed) {
    outcome.pump.error = target.error();
    if (hash && outcome.pump.error == 0) {
      if (hashing) outcome.hashFailure = hashing->failure();
      if (outcome.hashFailure.isEmpty()) outcome.hashFailure = QStringLiteral("the md5 of the copy failed");
    }
  }
  return outcome;
}

}  // namespace copyengine
