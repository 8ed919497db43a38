// Memory per file held in work, end to end: the real program on the demo
// flow, whose move fails for every file (a folder holds each file's name in
// the target: "Is a directory"), so each file waits in work for its retry
// five minutes later, with its record, its row, its place in the scan
// database and in the queues. The counter held_file_B is the resident memory
// the program grew by from `warm` held files to `warm` + N, divided by N
// (VANDREL_BENCH_HELD_FILES, default 10,000). /0 is `vandrel -service`, /1
// the window on the display in DISPLAY (skipped without one). Beside the
// record's own bench (docs/intake.md); counts of memory do not depend on the
// machine's load:
//   DISPLAY=:21 build/bench/vandrel_bench --benchmark_filter=HeldFilesRss
#include "DemoProgram.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int warm = 1000;

// The program's resident memory in KiB, 0 when it cannot be read.
long residentKiB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return 0;
}

// Files that have failed their move and wait for their retry.
int heldFiles(const DemoProgram& program) {
  QFile log(program.home() + QStringLiteral("/Vandrel.log"));
  if (!log.open(QIODevice::ReadOnly)) return 0;
  return int(log.readAll().count("waits for its retry"));
}

// Drops files `from` to `to` - 1 and waits until every one is held; false
// after ten minutes.
bool holdFiles(const DemoProgram& program, int from, int to) {
  for (int i = from; i < to; ++i) {
    const QString name = QStringLiteral("f%1.pdf").arg(i);
    QDir().mkpath(program.out() + u'/' + name + QStringLiteral("/blocker"));
    program.write(name, "held");
  }
  for (int i = from; i < to; ++i) program.drop(QStringLiteral("f%1.pdf").arg(i));
  const auto end = DemoProgram::Clock::now() + std::chrono::minutes(10);
  while (heldFiles(program) < to) {
    if (DemoProgram::Clock::now() > end) return false;
    QThread::msleep(200);
  }
  // The last lines are written; the rows and queues settle.
  QThread::msleep(1000);
  return true;
}

void BM_HeldFilesRss(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_HELD_FILES", 10000);
  const bool window = state.range(0) == 1;
  if (window && qEnvironmentVariable("DISPLAY").isEmpty()) {
    state.SkipWithError("no DISPLAY for the window");
    return;
  }
  QProcessEnvironment environment;
  if (window) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  const QStringList arguments{window ? QStringLiteral("-regstart") : QStringLiteral("-service"),
                              QStringLiteral("-multivandrel")};
  for (auto _ : state) {
    const DemoProgram program(arguments, environment, QStringLiteral("starting thread CMonitorFolders"));
    if (!holdFiles(program, 0, warm)) {
      state.SkipWithError("the first files were not held");
      return;
    }
    const long before = residentKiB(program.processId());
    if (!holdFiles(program, warm, warm + count)) {
      state.SkipWithError("not every file was held");
      return;
    }
    const long after = residentKiB(program.processId());
    state.counters["held_file_B"] = double(after - before) * 1024 / count;
    state.counters["rss_MB"] = double(after) / 1024;
  }
}
BENCHMARK(BM_HeldFilesRss)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
