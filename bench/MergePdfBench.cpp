// Merging PDFs into one, as the Merge PDFs type does it (each input opened
// on the PDF layer, its pages appended, the output written aside, made
// durable and renamed), next to `qpdf --empty --pages ... -- out.pdf` on the
// same inputs in the same run (aim: at least qpdf's speed). Arguments: the
// number of inputs and their pages each, 200 one-page PDFs and 50 of ten
// pages. Run them alternately, also under disk load:
//   bench/under-disk-load bench/alternate -f 'Merge|QpdfEmpty' build/bench/vandrel_bench
#include "pdf/PdfDocument.h"
#include "pdf/PdfWriter.h"
#include "support/PdfFixture.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <list>
#include <map>
#include <memory>

namespace {

struct MergeInputs {
  QTemporaryDir dir;
  QStringList paths;
  MergeInputs(int count, int pages) {
    const QByteArray pdf = testsupport::makePdf(pages);
    for (int i = 1; i <= count; ++i) {
      paths << dir.filePath(QStringLiteral("input_%1.pdf").arg(i));
      QFile file(paths.back());
      file.open(QIODevice::WriteOnly);
      file.write(pdf);
    }
  }
};

const MergeInputs& inputs(const benchmark::State& state) {
  static std::map<std::pair<int, int>, std::unique_ptr<MergeInputs>> made;
  const std::pair key{int(state.range(0)), int(state.range(1))};
  auto& in = made[key];
  if (!in) in = std::make_unique<MergeInputs>(key.first, key.second);
  return *in;
}

void BM_MergeOnPdfLayer(benchmark::State& state) {
  const MergeInputs& in = inputs(state);
  const QString output = in.dir.filePath(QStringLiteral("layer.pdf"));
  for (auto _ : state) {
    std::list<pdf::PdfDocument> documents;
    pdf::PdfWriter writer;
    for (const QString& path : in.paths) {
      const pdf::PdfDocument& document = documents.emplace_back(pdf::PdfDocument::open(path));
      writer.appendPages(document, 1, document.pageCount());
    }
    writer.write(output);
  }
  state.counters["inputs"] = double(state.range(0));
}
BENCHMARK(BM_MergeOnPdfLayer)->Args({200, 1})->Args({50, 10})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_QpdfEmptyPages(benchmark::State& state) {
  const MergeInputs& in = inputs(state);
  const QString output = in.dir.filePath(QStringLiteral("qpdf.pdf"));
  QStringList arguments{QStringLiteral("--empty"), QStringLiteral("--pages")};
  arguments << in.paths << QStringLiteral("--") << output;
  for (auto _ : state) {
    if (QProcess::execute(QStringLiteral("qpdf"), arguments) != 0) state.SkipWithError("qpdf --pages failed");
  }
  state.counters["inputs"] = double(state.range(0));
}
BENCHMARK(BM_QpdfEmptyPages)->Args({200, 1})->Args({50, 10})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
