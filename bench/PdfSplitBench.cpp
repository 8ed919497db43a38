// Splitting a 2,000-page PDF into one file per page: the split action's
// internal engine next to `qpdf --split-pages` on the same file in the same
// run (the engine should reach at least 0.9 of qpdf's speed). The engine's
// counter rssGrowthKiB is the resident memory added between page 200 and the
// last page: it stays near zero when memory is flat in the page count.
// BM_ConvertSplitPdf is the Convert action's "Split PDF" type on a 200-page
// file, pages written and made durable as the service does, beside
// BM_QpdfSplitPages/200; run them alternately, also under disk load:
//   taskset -c 6,7 bench/alternate -f 'ConvertSplit|QpdfSplitPages/200/' --base BM_QpdfSplitPages/200/ build/bench/vandrel_bench
//   bench/under-disk-load bench/alternate -f 'ConvertSplit|QpdfSplitPages/200/' --base BM_QpdfSplitPages/200/ build/bench/vandrel_bench
// The removal of the last run's pages is outside the timing on both sides;
// the split removes its file in work (a link to the input), as its last use
// does in the service.
#include "actions/AConvert.h"
#include "actions/split/SplitEngines.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "model/flow/RunState.h"
#include "platform/Event.h"
#include "support/PdfFixture.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

constexpr int pageCount = 2000;
constexpr int convertPageCount = 200;

struct SplitInput {
  QTemporaryDir dir;
  QString source = dir.filePath(QStringLiteral("big.pdf"));
  explicit SplitInput(int pages) {
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write(testsupport::makePdf(pages));
  }
  // An empty folder for one run's pages.
  QString freshOutput(const char* name) const {
    QDir out(dir.filePath(QLatin1String(name)));
    out.removeRecursively();
    QDir().mkpath(out.path());
    return out.path();
  }
};

const SplitInput& input(int pages = pageCount) {
  static const SplitInput big(pageCount);
  static const SplitInput small(convertPageCount);
  return pages == pageCount ? big : small;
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

void BM_ConvertSplitPdf(benchmark::State& state) {
  const SplitInput& in = input(convertPageCount);
  FolderNode destination;
  actions::AConvert action;
  action.setConversion(ConvertType::splitPdf);
  action.destinationFolder = &destination;
  File file;
  file.name = QStringLiteral("big.pdf");
  file.tempName = in.source;
  file.size = quint64(QFileInfo(in.source).size());
  ConvertLimits limits;
  ConvertEngines engines;
  platform::Event stop(false, false);
  RunState running;
  running.processingRunning = true;
  ConvertTotals totals;
  for (auto _ : state) {
    // Removing the last run's pages is no part of a split (nor of qpdf's).
    state.PauseTiming();
    destination.name = in.freshOutput("convert") + u'/';
    // The file in work is removed by its last use, as in the service: a link to the input.
    const QString inWork = in.dir.filePath(QStringLiteral("in-work.pdf"));
    QFile::remove(inWork);
    ::link(QFile::encodeName(in.source).constData(), QFile::encodeName(inWork).constData());
    file.tempName = inWork;
    state.ResumeTiming();
    ConvertJob job{file, action, in.dir.path(), QString(), limits, engines, stop, running, totals};
    splitToPdf(job);
  }
  if (QDir(destination.name).entryList(QDir::Files).size() != convertPageCount) state.SkipWithError("pages missing");
  state.counters["pages"] = convertPageCount;
}
BENCHMARK(BM_ConvertSplitPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QpdfSplitPages(benchmark::State& state) {
  const SplitInput& in = input(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    const QString out = in.freshOutput("qpdf");
    state.ResumeTiming();
    const int code = QProcess::execute(QStringLiteral("qpdf"),
                                       {QStringLiteral("--split-pages"), in.source, out + QStringLiteral("/page.pdf")});
    if (code != 0) state.SkipWithError("qpdf --split-pages failed");
  }
  state.counters["pages"] = double(state.range(0));
}
BENCHMARK(BM_QpdfSplitPages)->Arg(pageCount)->Arg(convertPageCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
