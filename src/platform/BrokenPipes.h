// A peer that closes a socket or pipe while the program writes to it must
// cost the write, never the process: without this the kernel's SIGPIPE ends
// the program at the first such write that does not pass MSG_NOSIGNAL (a
// child program's input pipe, a library's own socket).
#pragma once

namespace platform {

// Ignores SIGPIPE for the whole process, so that such a write fails with
// EPIPE. Called once at start, before any thread runs; children get the
// default back when they are spawned (Spawn.h).
void ignoreBrokenPipes();

}  // namespace platform
