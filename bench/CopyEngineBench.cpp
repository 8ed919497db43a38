// One large file copied (and moved) across file systems by the copy engine,
// next to `cp` and `md5sum` on the same file, in the same run (the copy
// hashes every byte, so md5sum is its bound); and a folder of many 1 MB
// files copied one by one, next to one `cp` of them all. The target is /dev/shm (a
// tmpfs) when it lies on another file system, else the source's folder.
//   VANDREL_BENCH_COPY_MB   file size in MiB (default 2048, less when the disk is short)
//   VANDREL_BENCH_COPY_DIR  folder for the source file (default the system temp folder)
//   VANDREL_BENCH_COPY_FILES  number of 1 MB files (default 1000)
// Counter "peak_rss_MB" is the process's peak resident memory after the run:
// the copy streams through one fixed block, so it stays flat whatever the size.
#include "engine/copy/CopyEngine.h"
#include "platform/HeapSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

qint64 freeBytes(const QString& folder) {
  struct statvfs vfs {};
  if (::statvfs(QFile::encodeName(folder).constData(), &vfs) != 0) return 0;
  return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

struct Setup {
  QTemporaryDir sourceDir;
  std::unique_ptr<QTemporaryDir> targetDir;
  QString source;
  qint64 size = 0;
  bool crossVolume = false;

  Setup() : sourceDir(qEnvironmentVariable("VANDREL_BENCH_COPY_DIR", QDir::tempPath()) + QStringLiteral("/vandrel-bench-XXXXXX")) {
    struct stat a {}, b {};
    crossVolume = ::stat("/dev/shm", &a) == 0 && ::stat(QFile::encodeName(sourceDir.path()).constData(), &b) == 0 &&
                  a.st_dev != b.st_dev;
    targetDir = std::make_unique<QTemporaryDir>((crossVolume ? QStringLiteral("/dev/shm") : sourceDir.path()) +
                                                QStringLiteral("/vandrel-bench-target-XXXXXX"));
    bool ok = false;
    qint64 mb = qEnvironmentVariableIntValue("VANDREL_BENCH_COPY_MB", &ok);
    if (!ok || mb <= 0) mb = 2048;
    // Room for the source plus a copy, with a margin, on each side.
    const qint64 room = std::min(freeBytes(sourceDir.path()), freeBytes(targetDir->path())) / 3;
    size = std::min<qint64>(mb << 20, room & ~qint64{0xFFFFF});
    source = sourceDir.filePath(QStringLiteral("large.bin"));
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& c : block) c = static_cast<char>(generator.generate());
    for (qint64 done = 0; done < size; done += block.size()) {
      block[0] = static_cast<char>(done >> 20);
      file.write(block.constData(), std::min<qint64>(block.size(), size - done));
    }
  }
  QString target() const { return targetDir->filePath(QStringLiteral("large.bin")); }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

struct ManyFiles {
  QTemporaryDir sourceDir{QDir::tempPath() + QStringLiteral("/vandrel-bench-many-XXXXXX")};
  QString target = setup().targetDir->filePath(QStringLiteral("many"));
  QStringList paths;
  qint64 bytes = 0;

  ManyFiles() {
    // The allocator as the program sets it at start.
    platform::keepFreedHeapForReuse();
    bool ok = false;
    int count = qEnvironmentVariableIntValue("VANDREL_BENCH_COPY_FILES", &ok);
    if (!ok || count <= 0) count = 1000;
    QByteArray block(1'000'000, Qt::Uninitialized);
    QRandomGenerator generator(12);
    for (char& c : block) c = static_cast<char>(generator.generate());
    for (int i = 0; i < count; ++i) {
      paths << sourceDir.filePath(QStringLiteral("f%1.bin").arg(i));
      block[0] = static_cast<char>(i);
      QFile file(paths.back());
      file.open(QIODevice::WriteOnly);
      file.write(block);
      bytes += block.size();
    }
  }
  void clearTarget() const {
    QDir(target).removeRecursively();
    QDir().mkpath(target);
  }
};

ManyFiles& manyFiles() {
  static ManyFiles instance;
  return instance;
}

void report(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * setup().size);
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["cross_volume"] = setup().crossVolume ? 1 : 0;
  state.counters["file_MB"] = static_cast<double>(setup().size >> 20);
}

void BM_CopyEngineCopy(benchmark::State& state) {
  copyengine::CopyControl control;
  control.blockSize = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    copyengine::CopyRequest request;
    request.source = setup().source;
    request.target = setup().target();
    request.move = false;
    request.modified = 1'234'567'890;
    benchmark::DoNotOptimize(copyengine::copyFile(request, control));
    state.PauseTiming();
    QFile::remove(setup().target());
    state.ResumeTiming();
  }
  report(state);
}

// A move across file systems: copy, fsync of the copy, delete of the source.
// The file goes back (outside the timing) for the next round.
void BM_CopyEngineMove(benchmark::State& state) {
  for (auto _ : state) {
    copyengine::CopyRequest request;
    request.source = setup().source;
    request.target = setup().target();
    request.move = true;
    request.modified = 1'234'567'890;
    benchmark::DoNotOptimize(copyengine::copyFile(request));
    state.PauseTiming();
    QProcess::execute(QStringLiteral("cp"), {setup().target(), setup().source});
    QFile::remove(setup().target());
    state.ResumeTiming();
  }
  report(state);
}

void BM_cp(benchmark::State& state) {
  for (auto _ : state) {
    if (QProcess::execute(QStringLiteral("cp"), {setup().source, setup().target()}) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    QFile::remove(setup().target());
    state.ResumeTiming();
  }
  report(state);
}

void BM_md5sum(benchmark::State& state) {
  for (auto _ : state) {
    QProcess md5sum;
    md5sum.start(QStringLiteral("md5sum"), {setup().source});
    if (!md5sum.waitForFinished(-1) || md5sum.exitCode() != 0) state.SkipWithError("md5sum failed");
  }
  report(state);
}

void BM_CopyEngineManyFiles(benchmark::State& state) {
  ManyFiles& many = manyFiles();
  for (auto _ : state) {
    state.PauseTiming();
    many.clearTarget();
    state.ResumeTiming();
    for (const QString& path : many.paths) {
      copyengine::CopyRequest request;
      request.source = path;
      request.target = many.target + u'/' + QFileInfo(path).fileName();
      request.modified = 1'234'567'890;
      benchmark::DoNotOptimize(copyengine::copyFile(request));
    }
  }
  state.SetBytesProcessed(state.iterations() * many.bytes);
  state.counters["files"] = static_cast<double>(many.paths.size());
}

void BM_cpManyFiles(benchmark::State& state) {
  ManyFiles& many = manyFiles();
  for (auto _ : state) {
    state.PauseTiming();
    many.clearTarget();
    state.ResumeTiming();
    if (QProcess::execute(QStringLiteral("cp"), QStringList(many.paths) << many.target) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * many.bytes);
  state.counters["files"] = static_cast<double>(many.paths.size());
}

// cp then sync of the copy: what a move must pay before its source may go.
void BM_cpThenSync(benchmark::State& state) {
  for (auto _ : state) {
    QProcess::execute(QStringLiteral("cp"), {setup().source, setup().target()});
    QProcess::execute(QStringLiteral("sync"), {setup().target()});
    state.PauseTiming();
    QFile::remove(setup().target());
    state.ResumeTiming();
  }
  report(state);
}

}  // namespace

BENCHMARK(BM_cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyEngineCopy)->Arg(64'000)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_cpManyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyEngineManyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_cpThenSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyEngineMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Again at the end: the first cp also pays for writing back the fresh source file.
BENCHMARK(BM_cp)->Name("BM_cp_again")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
