// The crash-report scrubber over a log of VANDREL_BENCH_SCRUB_MB MiB
// (default 100) that repeats one of its secrets now and then, with 1 and 200
// secrets learnt (each in a dozen forms): the one pass over all forms, as a
// stage in 1 MiB writes as the recovery streams a file, next to the former
// one replace per form over the whole text. BM_ScrubFile/streamed:1 and :0
// give the peak memory of scrubbing a file streamed and (as before) whole.
#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/crash/CrashReportScrubber.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include <sys/resource.h>

namespace {

qint64 logBytes() {
  bool ok = false;
  const qint64 mb = qEnvironmentVariableIntValue("VANDREL_BENCH_SCRUB_MB", &ok);
  return (ok && mb > 0 ? mb : 100) << 20;
}

QString password(QRandomGenerator& random) {
  static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!$%&";
  QString text;
  for (int i = 0; i < 10; ++i) text += QLatin1Char(letters[random.bounded(int(sizeof letters) - 1)]);
  return text;
}

struct Scene {
  CrashReportScrubber scrubber;
  QStringList passwords;
  QByteArray log;
};

// A line of the log; now and then one that repeats a password.
void appendLogLine(QByteArray& log, qint64 line, QRandomGenerator& random, const QStringList& passwords) {
  log += "2026-12-15 05:" + QByteArray::number(line % 60) + ":12 Copied /hot/in/job" +
         QByteArray::number(random.bounded(100000)) + ".pdf to ftp://upload.example/out/ in " +
         QByteArray::number(random.bounded(900)) + " ms\n";
  if (line % 5000 == 0) log += "login with " + passwords[line / 5000 % passwords.size()].toUtf8() + "\n";
}

Scene& scene(int secrets, bool withLog = true) {
  static std::map<int, Scene> scenes;
  Scene& s = scenes[secrets];
  if (s.passwords.isEmpty()) {
    QRandomGenerator random(25);
    for (int i = 0; i < secrets; ++i) {
      s.passwords << password(random);
      s.scrubber.learnSecret(s.passwords.back());
    }
  }
  if (!withLog || !s.log.isEmpty()) return s;
  QRandomGenerator random(26);
  s.log.reserve(logBytes() + 200);
  for (qint64 line = 0; s.log.size() < logBytes(); ++line) appendLogLine(s.log, line, random, s.passwords);
  return s;
}

// The log written to a file in blocks, never held whole.
QString writeLogFile(const QTemporaryDir& folder, const Scene& s) {
  const QString path = folder.filePath(QStringLiteral("Vandrel.log"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  QRandomGenerator random(26);
  QByteArray block;
  for (qint64 line = 0, written = 0; written < logBytes(); ++line) {
    appendLogLine(block, line, random, s.passwords);
    if (block.size() < (1 << 20)) continue;
    written += file.write(block);
    block.clear();
  }
  return path;
}

// The peak memory of the process so far, in MiB: run each file benchmark
// alone (--benchmark_filter) for its own figure.
double peakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_ScrubOnePass(benchmark::State& state) {
  const Scene& s = scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t out = 0;
    FunctionSink count([&out](QByteArrayView bytes) {
      out += static_cast<std::size_t>(bytes.size());
      return true;
    });
    const auto stage = s.scrubber.scrubbing(count);
    for (qsizetype at = 0; at < s.log.size(); at += 1 << 20) {
      stage->write(QByteArrayView(s.log).sliced(at, std::min<qsizetype>(1 << 20, s.log.size() - at)));
    }
    stage->finish();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * s.log.size());
  state.counters["forms"] = static_cast<double>(s.scrubber.forms().size());
}

void BM_ScrubOneReplacePerForm(benchmark::State& state) {
  const Scene& s = scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QByteArray bytes = s.log;
    std::vector<QByteArray> forms = s.scrubber.forms();
    std::stable_sort(forms.begin(), forms.end(),
                     [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
    for (const QByteArray& form : forms) bytes.replace(form, CrashReportScrubber::mask);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * s.log.size());
}

// A file scrubbed into another as the recovery does it: streamed in 1 MiB
// blocks, or (as before) read whole, scrubbed, written.
void BM_ScrubFile(benchmark::State& state) {
  const bool streamed = state.range(0) == 1;
  const Scene& s = scene(200, false);
  const QTemporaryDir folder;
  const QString path = writeLogFile(folder, s);
  for (auto _ : state) {
    QFile in(path), out(folder.filePath(QStringLiteral("scrubbed")));
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    if (streamed) {
      FunctionSink sink([&out](QByteArrayView bytes) { return out.write(bytes.data(), bytes.size()) == bytes.size(); });
      const auto stage = s.scrubber.scrubbing(sink);
      pumpBytes(in.handle(), *stage);
    } else {
      out.write(s.scrubber.scrub(in.readAll()));
    }
  }
  state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
  state.counters["peak_MiB"] = peakMemoryMiB();
}

}  // namespace

BENCHMARK(BM_ScrubFile)->ArgName("streamed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrubOnePass)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrubOneReplacePerForm)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
