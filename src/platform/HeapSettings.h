// How the C library's allocator gives memory back. By default it returns
// the free top of the heap to the system as soon as 128 KiB lie there, and
// serves every block from 128 KiB up with a mapping of its own: each
// compressed stream of a PDF write (zlib's 0.3 MiB state, taken and freed
// per stream) and each 128 KiB block of a zip then costs the system calls
// and page faults of growing and shrinking the heap, on a virtual machine
// more than the work itself.
#pragma once

namespace platform {

// Keeps up to 4 MiB of freed memory at the heap's top for the next
// allocations and serves blocks below 1 MiB from the heap. Called once at
// start, before any worker runs.
void keepFreedHeapForReuse();

}  // namespace platform
