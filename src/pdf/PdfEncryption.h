// The permissions of encryption as the original PDF library takes them: a
// restriction mask, whose bits deny rights.
#pragma once

#include "pdf/PdfWriter.h"

#include <cstdint>

namespace pdf {

// The restriction mask's bits deny what the bits of the same place in the
// format's permission value allow: 4 print, 8 modify, 16 copy, 32
// annotations, 256 form filling, 512 extraction, 1024 assembly, 2048
// high-quality printing. 3900 (0xF3C) denies all of them.
Permissions fromRestrictionMask(std::uint32_t mask);

}  // namespace pdf
