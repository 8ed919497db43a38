// Many 1 MB files copied by the real program next to `cp` of the same files,
// as a user runs it: `vandrel -service` on the demo configuration (hot
// folder -> template -> move action -> target) with its target on another
// file system (a tmpfs at /dev/shm), so that every file goes through the
// hashed block copy (then the copy is flushed and the file in work goes),
// against one `cp` of all the files into a folder on that same tmpfs. Both
// read the files from the page cache (each its own copy of them); each round
// writes fresh files, syncs, and times both on them, in turns (cp first in
// even rounds). Run it pinned to two cores, quiet and under
// bench/under-disk-load (docs/copy-engine.md).
//   VANDREL_BENCH_SERVICE_COPY_FILES   files per round (default 1000)
//   VANDREL_BENCH_SERVICE_COPY_ROUNDS  rounds (default 3)
// Counters: cp_ms and service_ms (medians of the rounds) and ratio =
// cp_ms / service_ms (1 = as fast as cp).
#include "DemoProgram.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include <unistd.h>

namespace {

using Clock = DemoProgram::Clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double secondsSince(Clock::time_point begin) { return std::chrono::duration<double>(Clock::now() - begin).count(); }

void BM_ServiceCopyManyFilesVsCp(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_SERVICE_COPY_FILES", 1000);
  const int rounds = benchSetting("VANDREL_BENCH_SERVICE_COPY_ROUNDS", 3);
  QByteArray content(1'000'000, Qt::Uninitialized);
  QRandomGenerator(14).fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
  for (auto _ : state) {
    QTemporaryDir otherVolume(QStringLiteral("/dev/shm/vandrel-bench-XXXXXX"));
    const QString target = otherVolume.filePath(QStringLiteral("Out"));
    QDir().mkpath(target);
    const DemoProgram service({QStringLiteral("-service"), QStringLiteral("-multivandrel")}, {}, {},
                              [&](QByteArray& xml) {
                                QString text = QString::fromUtf8(xml);
                                text.replace(QRegularExpression(QStringLiteral("name=\"[^\"]*/demo/Out/\"")),
                                             QStringLiteral("name=\"%1/\"").arg(target));
                                xml = text.toUtf8();
                              });
    // cp gets its own copies of the files: the service takes its ones away.
    const QString cpSource = service.home() + QStringLiteral("/cp-source");
    const QString cpTarget = otherVolume.filePath(QStringLiteral("cp-target"));
    std::vector<double> cpSeconds, serviceSeconds;
    for (int round = 0; round < rounds; ++round) {
      QStringList names, paths;
      for (int i = 0; i < count; ++i) {
        names << QStringLiteral("r%1f%2.pdf").arg(round).arg(i);
        content[0] = static_cast<char>(i);
        content[1] = static_cast<char>(round);
        service.write(names.back(), content);
        QDir().mkpath(cpSource);
        paths << cpSource + u'/' + names.back();
        QFile file(paths.back());
        file.open(QIODevice::WriteOnly);
        file.write(content);
      }
      QDir().mkpath(cpTarget);
      ::sync();
      const auto runCp = [&] {
        const auto begin = Clock::now();
        if (QProcess::execute(QStringLiteral("cp"), QStringList(paths) << cpTarget) != 0) return false;
        cpSeconds.push_back(secondsSince(begin));
        return true;
      };
      const auto runService = [&] {
        const auto begin = Clock::now();
        for (const QString& name : names) service.drop(name);
        if (!waitUntil([&] { return service.delivered(target) == count; }, 600'000)) return false;
        serviceSeconds.push_back(secondsSince(begin));
        return true;
      };
      const bool cpFirst = round % 2 == 0;
      bool ok = cpFirst ? runCp() : runService();
      ::sync();
      ok = ok && (cpFirst ? runService() : runCp());
      if (!ok) {
        state.SkipWithError("cp failed or not every file reached the target");
        return;
      }
      QDir(cpTarget).removeRecursively();
      QDir(cpSource).removeRecursively();
      for (const QString& name : names) QFile::remove(target + u'/' + name);
    }
    const double cp = median(cpSeconds), copied = median(serviceSeconds);
    state.SetIterationTime(copied);
    state.counters["cp_ms"] = cp * 1000;
    state.counters["service_ms"] = copied * 1000;
    state.counters["ratio"] = cp / copied;
    state.counters["files"] = count;
  }
}
BENCHMARK(BM_ServiceCopyManyFilesVsCp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
