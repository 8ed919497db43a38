// The whole road through the real program: `vandrel -service` on the demo
// configuration (hot folder -> template -> move action -> target), default
// poll intervals of the demo. Files are written beside the hot folder and
// renamed into it, all at once; the clock runs until the last one is in the
// target (BM_ServiceManyFilesWaitingToTarget: dropped while the program is
// stopped, the clock started as it continues). The latency is the time from
// one drop into the idle folder until the file is in the target.
//   VANDREL_BENCH_SERVICE_FILES  files dropped at once (default 2000; the figure is 10000)
//   VANDREL_BENCH_SERVICE_KB     size of each file in KB (default 10)
//   VANDREL_BENCH_SERVICE_DROPS  single drops for the latency median (default 9)
//   VANDREL_BENCH_SERVICE_CHECKCHANGE  the hot folder's `checkchange` (default 0, the
//                                setting's default; the demo itself waits 2 s)
//   VANDREL_BENCH_SERVICE_PROGRAM  the program run (default the one built with the
//                                benchmark), so builds before and after a change compare
// Counters: files_per_s, median_latency_ms.
#include "DemoProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = DemoProgram::Clock;

// The service as the benchmarks start it.
class DemoService : public DemoProgram {
 public:
  DemoService() : DemoProgram({QStringLiteral("-service"), QStringLiteral("-multivandrel")}) {}
};

void moveManyFiles(benchmark::State& state, DemoProgram::Drop drop) {
  const int count = benchSetting("VANDREL_BENCH_SERVICE_FILES", 2000);
  const QByteArray content(benchSetting("VANDREL_BENCH_SERVICE_KB", 10) * 1024, 'v');
  for (auto _ : state) {
    const DemoService service;
    const double seconds = service.moveMany(count, content, drop);
    if (seconds < 0) {
      state.SkipWithError("not every file reached the target");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["files_per_s"] = count / seconds;
  }
}

// The files dropped one by one while the program runs, the clock running.
void BM_ServiceManyFilesToTarget(benchmark::State& state) { moveManyFiles(state, DemoProgram::Drop::whileRunning); }
BENCHMARK(BM_ServiceManyFilesToTarget)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The files all in the hot folder when the clock starts, as `mv`'s are: the
// road alone, without the dropping process beside it on the same cores.
void BM_ServiceManyFilesWaitingToTarget(benchmark::State& state) {
  moveManyFiles(state, DemoProgram::Drop::beforeTheClock);
}
BENCHMARK(BM_ServiceManyFilesWaitingToTarget)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ServiceLatency(benchmark::State& state) {
  const int drops = benchSetting("VANDREL_BENCH_SERVICE_DROPS", 9);
  for (auto _ : state) {
    DemoService service;
    std::vector<double> latencies;
    for (int i = 0; i < drops; ++i) {
      service.write(QStringLiteral("one%1.pdf").arg(i), QByteArray(10 * 1024, 'l'));
      const auto begin = Clock::now();
      service.drop(QStringLiteral("one%1.pdf").arg(i));
      if (!waitUntil([&] { return service.delivered() == i + 1; }, 60'000)) {
        state.SkipWithError("a file did not reach the target");
        return;
      }
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    std::sort(latencies.begin(), latencies.end());
    state.SetIterationTime(latencies[latencies.size() / 2] / 1000);
    state.counters["median_latency_ms"] = latencies[latencies.size() / 2];
  }
}
BENCHMARK(BM_ServiceLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
