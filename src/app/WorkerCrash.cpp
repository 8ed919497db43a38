#include "app/WorkerCrash.h"

#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "app/crash/MiniDumper.h"

#include <cstdlib>
#include <thread>

void crashInWorker() {
  std::thread worker([] {
    const CrashAltStack altStack;
    // Held as a worker's step holds its lines: the crash handler writes them.
    const TraceBatch step;
    debugLog("-testcrash: worker dereferences null");
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  });
  worker.join();
  std::abort();
}
