/*
 * Builds permissions from a mask of denied rights by inverting it.
 */
#include "pdf/PdfEncryption.h"

namespace pdf {

Permissions fromRestrictionMask(std::uint32_t mask) { return Permissions::fromPdfValue(~mask); }

}  // namespace pdf
