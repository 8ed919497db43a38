#include "app/WorkerCrash.h"

#include "app/Logs.h"
#include "app/crash/MiniDumper.h"

#include <cstdlib>
#include <thread>

void crashInWorker() {
  std::thread worker([] {
    const CrashAltStack altStack;
    debugLog("-testcrash: worker dereferences null");
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  });
  worker.join();
  std::abort();
}
