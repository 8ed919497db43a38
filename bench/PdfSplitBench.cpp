// Splitting a 2,000-page PDF into one file per page: the split action's
// internal engine next to `qpdf --split-pages` on the same file in the same
// run (the engine should reach at least 0.9 of qpdf's speed). The engine's
// counter rssGrowthKiB is the resident memory added between page 200 and the
// last page: it stays near zero when memory is flat in the page count.
#include "actions/split/SplitEngines.h"
#include "support/PdfFixture.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

constexpr int pageCount = 2000;

struct SplitInput {
  QTemporaryDir dir;
  QString source = dir.filePath(QStringLiteral("big.pdf"));
  SplitInput() {
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write(testsupport::makePdf(pageCount));
  }
  // An empty folder for one run's pages.
  QString freshOutput(const char* name) const {
    QDir out(dir.filePath(QLatin1String(name)));
    out.removeRecursively();
    QDir().mkpath(out.path());
    return out.path();
  }
};

const SplitInput& input() {
  static const SplitInput in;
  return in;
}

long residentKiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const auto fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void BM_SplitEngineInternal(benchmark::State& state) {
  long growth = 0;
  for (auto _ : state) {
    const QString out = input().freshOutput("engine");
    auto engine = actions::makeSplitEngine(0);
    int pages = 0;
    if (!engine->open(input().source, pages) || pages != pageCount) {
      state.SkipWithError("cannot open the input");
      return;
    }
    long atStart = 0;
    for (int page = 1; page <= pages; ++page) {
      engine->writePage(page, out + QStringLiteral("/page-%1.pdf").arg(page));
      if (page == 200) atStart = residentKiB();
    }
    engine->close();
    growth = residentKiB() - atStart;
  }
  state.counters["rssGrowthKiB"] = double(growth);
  state.counters["pages"] = pageCount;
}
BENCHMARK(BM_SplitEngineInternal)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QpdfSplitPages(benchmark::State& state) {
  for (auto _ : state) {
    const QString out = input().freshOutput("qpdf");
    const int code = QProcess::execute(QStringLiteral("qpdf"),
                                       {QStringLiteral("--split-pages"), input().source, out + QStringLiteral("/page.pdf")});
    if (code != 0) state.SkipWithError("qpdf --split-pages failed");
  }
  state.counters["pages"] = pageCount;
}
BENCHMARK(BM_QpdfSplitPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
