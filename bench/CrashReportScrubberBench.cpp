// The crash-report scrubber over a log of VANDREL_BENCH_SCRUB_MB MiB
// (default 100) that repeats one of its secrets now and then, with 1 and 200
// secrets learnt (each in a dozen forms): the one pass over all forms, as a
// stage in 1 MiB writes as the recovery streams a file, next to the former
// one replace per form over the whole text.
#include "app/ByteStages.h"
#include "app/CrashReportScrubber.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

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
  QByteArray log;
};

const Scene& scene(int secrets) {
  static std::map<int, Scene> scenes;
  Scene& s = scenes[secrets];
  if (!s.log.isEmpty()) return s;
  QRandomGenerator random(25);
  QStringList passwords;
  for (int i = 0; i < secrets; ++i) {
    passwords << password(random);
    s.scrubber.learnSecret(passwords.back());
  }
  const qint64 size = logBytes();
  s.log.reserve(size + 200);
  for (qint64 line = 0; s.log.size() < size; ++line) {
    s.log += "2026-12-15 05:" + QByteArray::number(line % 60) + ":12 Copied /hot/in/job" +
             QByteArray::number(random.bounded(100000)) + ".pdf to ftp://upload.example/out/ in " +
             QByteArray::number(random.bounded(900)) + " ms\n";
    if (line % 5000 == 0) s.log += "login with " + passwords[line / 5000 % passwords.size()].toUtf8() + "\n";
  }
  return s;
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

}  // namespace

BENCHMARK(BM_ScrubOnePass)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrubOneReplacePerForm)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
