// The cost of running a trivial external program per file the way the
// conversion worker does (posix_spawn in a process group of its own, pipes
// for output and errors read by two threads, a watcher, a log file) next to
// the bare `sh -c true` spawned and waited for in a loop. Aim: at most 1.2x.
#include "convert/CRedirect.h"
#include "platform/Spawn.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>

namespace {

const QStringList shellTrue{QStringLiteral("-c"), QStringLiteral("true")};

void BM_ShellTrueSpawnAndWait(benchmark::State& state) {
  for (auto _ : state) {
    platform::SpawnRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = shellTrue;
    platform::SpawnedProcess child(request);
    benchmark::DoNotOptimize(child.waitForEnd());
  }
}
BENCHMARK(BM_ShellTrueSpawnAndWait)->UseRealTime();

void BM_ShellTrueThroughCRedirect(benchmark::State& state) {
  QTemporaryDir folder;
  const QString log = folder.filePath(QStringLiteral("run.log"));
  for (auto _ : state) {
    CRedirect program;
    program.StartChildProcess({QStringLiteral("/bin/sh"), shellTrue, {}}, log);
    program.waitForChild(60'000);
    program.cleanUp();
    benchmark::DoNotOptimize(program.exitCode());
  }
}
BENCHMARK(BM_ShellTrueThroughCRedirect)->UseRealTime();

}  // namespace
