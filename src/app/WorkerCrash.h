// "-testcrash": the crash tests' way to make the program crash in a worker
// thread, so they see the crash handling as a real fault would meet it.
#pragma once

// Starts a thread that dereferences null; never returns.
[[noreturn]] void crashInWorker();
