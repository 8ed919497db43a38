// Rendering a 20-page PDF at 300 dpi to PNG: `gs` run directly on the whole
// file next to the conversions' page renderer (the console program under
// CRedirect, the time limit and the stop event) with one run, and with the
// pages split into ranges on several cores. items_per_second is pages per
// second; the one-run renderer should reach at least 0.95 of `gs` itself.
#include "actions/ActionKinds.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/types/PageRenders.h"
#include "model/File.h"
#include "platform/Event.h"
#include "platform/ghostscript/GSModule.h"
#include "support/PdfFixture.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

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

void ghostscriptDirect(benchmark::State& state) {
  const RenderInput& in = input();
  for (auto _ : state) {
    state.PauseTiming();
    in.emptyOutput();
    state.ResumeTiming();
    const int code = QProcess::execute(platform::ghostscript::consoleProgram(),
                                       QStringList{"-dSAFER", "-dNOPAUSE", "-dBATCH", "-q", "-sDEVICE=png16m"} +
                                           antiAliasing +
                                           QStringList{QStringLiteral("-r%1").arg(dpi),
                                                       "-sOutputFile=" + in.output + "/page-%d.png", in.source});
    if (code != 0) state.SkipWithError("gs failed");
  }
  state.SetItemsProcessed(state.iterations() * pageCount);
}

void pageRenderer(benchmark::State& state) {
  const RenderInput& in = input();
  File file;
  file.name = QStringLiteral("twenty.pdf");
  actions::AConvert action;
  ConvertLimits limits;
  ConvertEngines engines;
  platform::Event stop(true, false);
  ConvertJob job{file, action, in.output, QString(), limits, engines, stop};
  render::PageRender request;
  request.device = "png16m";
  request.settings = antiAliasing;
  request.dpi = dpi;
  request.extension = QStringLiteral("png");
  request.filePerPage = true;
  const int renderers = state.range(0) == 0 ? render::pageRenderers(pageCount) : int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    in.emptyOutput();
    state.ResumeTiming();
    render::renderPages(job, in.source, request, pageCount, renderers, QStringLiteral("twenty"));
  }
  if (QDir(in.output).entryList(QDir::Files).size() != pageCount) state.SkipWithError("pages missing");
  state.SetItemsProcessed(state.iterations() * pageCount);
  state.counters["renderers"] = renderers;
}

}  // namespace

BENCHMARK(ghostscriptDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// 1: one run, as `gs` directly; 0: as many runs as the machine has cores.
BENCHMARK(pageRenderer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
