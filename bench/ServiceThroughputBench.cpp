// The whole road through the real program: `vandrel -service` on the demo
// configuration (hot folder -> template -> move action -> target), default
// poll intervals of the demo. Files are written beside the hot folder and
// renamed into it, all at once; the clock runs until the last one is in the
// target. The latency is the time from one drop into the idle folder until
// the file is in the target.
//   VANDREL_BENCH_SERVICE_FILES  files dropped at once (default 2000; the figure is 10000)
//   VANDREL_BENCH_SERVICE_KB     size of each file in KB (default 10)
//   VANDREL_BENCH_SERVICE_DROPS  single drops for the latency median (default 9)
//   VANDREL_BENCH_SERVICE_CHECKCHANGE  the hot folder's `checkchange` (default 0, the
//                                setting's default; the demo itself waits 2 s)
//   VANDREL_BENCH_SERVICE_PROGRAM  the program run (default the one built with the
//                                benchmark), so builds before and after a change compare
// Counters: files_per_s, median_latency_ms.
#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <dirent.h>

namespace {

using Clock = std::chrono::steady_clock;

class DemoService {
 public:
  DemoService() {
    // The set-up's greeting stays off stdout, where the benchmark's JSON goes.
    QProcess setup;
    setup.setStandardOutputFile(QProcess::nullDevice());
    setup.start(QStringLiteral(VANDREL_DEMO_SETUP), {home_.path()});
    setup.waitForFinished(60'000);
    useCheckchange(benchSetting("VANDREL_BENCH_SERVICE_CHECKCHANGE", 0));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANDREL_HOME"), home_.path());
    program_.setProcessEnvironment(environment);
    program_.start(qEnvironmentVariable("VANDREL_BENCH_SERVICE_PROGRAM", QStringLiteral(VANDREL_PROGRAM)), {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
    program_.waitForStarted();
    // Running once the folder monitor has made its first round.
    waitUntil([&] { return QFile(home_.filePath(QStringLiteral("debugLog.txt"))).size() > 0; }, 10'000);
    QThread::msleep(1500);
    QDir().mkpath(staging());
  }
  ~DemoService() {
    program_.terminate();
    program_.waitForFinished(60'000);
  }

  // The demo waits 2 s for a file to stay unchanged (`checkchange` 2): the
  // issue's rows are measured with the default, 0.
  void useCheckchange(int seconds) const {
    QFile file(home_.filePath(QStringLiteral("Vandrel.XML")));
    file.open(QIODevice::ReadOnly);
    QByteArray xml = file.readAll();
    file.close();
    xml.replace("checkchange=\"2\"", "checkchange=\"" + QByteArray::number(seconds) + '"');
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(xml);
  }

  QString staging() const { return home_.filePath(QStringLiteral("staging")); }
  QString in() const { return home_.filePath(QStringLiteral("demo/In")); }
  QString out() const { return home_.filePath(QStringLiteral("demo/Out")); }
  // Counted by name only: a sorted listing with a stat of each entry, every
  // few milliseconds, slowed the service it was waiting for.
  int delivered() const {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(out()).constData()), ::closedir);
    int count = 0;
    while (dir) {
      const dirent* entry = ::readdir(dir.get());
      if (!entry) break;
      if (entry->d_name[0] != '.') ++count;
    }
    return count;
  }

  void write(const QString& name, const QByteArray& content) const {
    QFile file(staging() + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly);
    file.write(content);
  }
  void drop(const QString& name) const { QFile::rename(staging() + QLatin1Char('/') + name, in() + QLatin1Char('/') + name); }

  template <class Condition>
  static bool waitUntil(Condition condition, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      if (condition()) return true;
      QThread::msleep(5);
    }
    return false;
  }

 private:
  QTemporaryDir home_;
  QProcess program_;
};

void BM_ServiceManyFilesToTarget(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_SERVICE_FILES", 2000);
  const QByteArray content(benchSetting("VANDREL_BENCH_SERVICE_KB", 10) * 1024, 'v');
  for (auto _ : state) {
    DemoService service;
    for (int i = 0; i < count; ++i) service.write(QStringLiteral("f%1.pdf").arg(i), content);
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i) service.drop(QStringLiteral("f%1.pdf").arg(i));
    if (!DemoService::waitUntil([&] { return service.delivered() == count; }, 600'000)) {
      state.SkipWithError("not every file reached the target");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    state.SetIterationTime(seconds);
    state.counters["files_per_s"] = count / seconds;
  }
}
BENCHMARK(BM_ServiceManyFilesToTarget)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ServiceLatency(benchmark::State& state) {
  const int drops = benchSetting("VANDREL_BENCH_SERVICE_DROPS", 9);
  for (auto _ : state) {
    DemoService service;
    std::vector<double> latencies;
    for (int i = 0; i < drops; ++i) {
      service.write(QStringLiteral("one%1.pdf").arg(i), QByteArray(10 * 1024, 'l'));
      const auto begin = Clock::now();
      service.drop(QStringLiteral("one%1.pdf").arg(i));
      if (!DemoService::waitUntil([&] { return service.delivered() == i + 1; }, 60'000)) {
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
