// Rendering a 20-page PDF at 300 dpi to PNG: `gs` run directly on the whole
// file next to the conversions' page renderer (the console program under
// CRedirect, the time limit and the stop event) with one run, and with the
// pages split into ranges on several cores. With one run the renderer should
// reach at least 0.95 of the speed of `gs` itself (speed_vs_gs).
#include "actions/AConvert.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/types/PageRenders.h"
#include "model/files/File.h"
#include "model/flow/RunState.h"
#include "platform/Event.h"
#include "platform/ghostscript/GSModule.h"
#include "support/PdfFixture.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int pageCount = 20;
constexpr int dpi = 300;

struct RenderInput {
  QTemporaryDir dir;
  QString source = dir.filePath(QStringLiteral("twenty.pdf"));
  QString output = dir.filePath(QStringLiteral("out"));
  RenderInput() {
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write(testsupport::makePdf(pageCount));
  }
  void emptyOutput() const {
    QDir(output).removeRecursively();
    QDir().mkpath(output);
  }
};

const RenderInput& input() {
  static const RenderInput in;
  return in;
}

const QStringList antiAliasing{QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4")};

void runGhostscriptDirectly(const RenderInput& in, benchmark::State& state) {
  const int code = QProcess::execute(platform::ghostscript::consoleProgram(),
                                     QStringList{"-dSAFER", "-dNOPAUSE", "-dBATCH", "-q", "-sDEVICE=png16m"} +
                                         antiAliasing +
                                         QStringList{QStringLiteral("-r%1").arg(dpi),
                                                     "-sOutputFile=" + in.output + "/page-%d.png", in.source});
  if (code != 0) state.SkipWithError("gs failed");
}

// Each iteration renders the file with `gs` directly and then with the page
// renderer, so both meet the same load of a shared machine. The reported time
// is the renderer's; ms_per_page_gs and ms_per_page are the two per page, and
// speed_vs_gs is the renderer's pages per second over those of `gs`.
void pageRendererVersusGhostscript(benchmark::State& state) {
  const RenderInput& in = input();
  File file;
  file.name = QStringLiteral("twenty.pdf");
  actions::AConvert action;
  ConvertLimits limits;
  ConvertEngines engines;
  platform::Event stop(true, false);
  RunState running;
  running.processingRunning = true;
  ConvertTotals totals;
  ConvertJob job{file, action, in.output, QString(), limits, engines, stop, running, totals};
  render::PageRender request;
  request.device = "png16m";
  request.settings = antiAliasing;
  request.dpi = dpi;
  request.extension = QStringLiteral("png");
  request.filePerPage = true;
  const int renderers = state.range(0) == 0 ? render::pageRenderers(pageCount) : int(state.range(0));
  double direct = 0, ours = 0;
  for (auto _ : state) {
    in.emptyOutput();
    QElapsedTimer timer;
    timer.start();
    runGhostscriptDirectly(in, state);
    direct += double(timer.nsecsElapsed()) / 1e9;
    in.emptyOutput();
    timer.restart();
    render::renderPages(job, in.source, request, pageCount, renderers, QStringLiteral("twenty"));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ours += seconds;
    state.SetIterationTime(seconds);
    if (QDir(in.output).entryList(QDir::Files).size() != pageCount) state.SkipWithError("pages missing");
  }
  const double pages = double(state.iterations()) * pageCount;
  state.counters["renderers"] = renderers;
  state.counters["ms_per_page_gs"] = direct * 1000 / pages;
  state.counters["ms_per_page"] = ours * 1000 / pages;
  state.counters["speed_vs_gs"] = direct / ours;
}

}  // namespace

// 1: one run, as `gs` directly; 0: as many runs as the machine has cores.
BENCHMARK(pageRendererVersusGhostscript)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
