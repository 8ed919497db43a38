// The dump files of a crash, in our own text format. Everything here is
// async-signal-safe: it runs inside the crash handler on the crashed process.
//
// Small dump ("dmp"): signal, fault address, crashing thread, registers from
// the signal context, backtrace, and /proc/self/maps.
// Full dump ("full.dmp"): the small dump plus, for every thread of
// /proc/self/task, its name, state, last system call, stack pointer and the
// memory region holding its stack, and /proc/self/status.
#pragma once

#include <sys/types.h>
#include <ucontext.h>

#include <csignal>

namespace crash_detail {

struct FaultContext {
  int signal = 0;
  const siginfo_t* info = nullptr;
  const ucontext_t* context = nullptr;
  pid_t thread = 0;
  const char* buildString = "";
  // What went wrong beyond the signal (an uncaught exception's text), or null.
  const char* note = nullptr;
};

// False when a write failed.
bool writeSmallDump(int fd, const FaultContext& fault);
bool writeFullDump(int fd, const FaultContext& fault);

const char* signalName(int signal);

// Loads what backtrace() needs, so the first call inside a handler does not.
void prepareBacktrace();

}  // namespace crash_detail
