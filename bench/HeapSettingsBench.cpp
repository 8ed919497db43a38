// The benchmarks run with the allocator settings the program sets at start
// (platform/HeapSettings.h), so their figures are the program's.
#include "platform/HeapSettings.h"

namespace {

const bool heapSet = (platform::keepFreedHeapForReuse(), true);

}  // namespace
