/*
 * Sets two allocator limits for the whole process; setting either also stops glibc adjusting them
 * itself.
 */
#include "platform/HeapSettings.h"

#include <malloc.h>

namespace platform {

void keepFreedHeapForReuse() {
  constexpr int keptAtTop = 4 << 20;
  constexpr int ownMappingFrom = 1 << 20;
  ::mallopt(M_TRIM_THRESHOLD, keptAtTop);
  ::mallopt(M_MMAP_THRESHOLD, ownMappingFrom);
}

}  // namespace platform
