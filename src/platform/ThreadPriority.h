// The configured CPU priority of the workers (-2 lowest ... 2 highest, the
// five choices of the options) as the calling thread's nice value.
#pragma once

namespace platform {

// The nice value of a priority choice: each step is five nice levels;
// choices outside -2..2 count as the nearest one.
int niceForPriority(int priority);

// Gives the calling thread the nice value of `priority`. False when the
// system refused it (a higher priority than normal needs CAP_SYS_NICE or a
// nice limit); the thread then keeps its nice value and `error` is errno.
bool applyThreadPriority(int priority, int& error);

// Makes the calling thread a batch thread (SCHED_BATCH, its nice value kept):
// the kernel counts it as one that uses its whole share, so a normal thread
// that wakes (a window's) does not wait behind it. Any thread may choose it
// for itself. False when the system refused; `error` is then errno.
bool runAsBatchThread(int& error);

}  // namespace platform
