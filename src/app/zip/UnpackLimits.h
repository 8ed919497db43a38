// What one archive may unpack to: its items' stated sizes together, and
// their ratio to the archive's own size. Every item is held to its stated
// size while it inflates, so checking the stated sizes before anything is
// written bounds the bytes written. Vandrel.ini, section "Limits":
// "maxunzipmb" and "maxunzipratio".
#pragma once

#include <cstdint>

namespace zip {

struct UnpackLimits {
  // Real prepress archives (jobs of PDFs, TIFFs, fonts) stay far below both;
  // a classic zip holds at most 65,535 items of 4 GiB.
  std::uint64_t maxTotalBytes = std::uint64_t(64) << 30;
  // Deflate packs at most about 1,032 to 1 (an empty page scan comes
  // close); only items that share their data unpack to more.
  std::uint32_t maxRatio = 1100;
};

}  // namespace zip
