// Merging 200 one-page PDFs into one, as the Merge PDFs type does it (each
// input opened on the PDF layer, its pages appended, the output written
// aside and renamed), next to `qpdf --empty --pages ... -- out.pdf` on the
// same inputs in the same run (aim: at least 0.9 of qpdf's speed).
#include "pdf/PdfDocument.h"
#include "pdf/PdfWriter.h"
#include "support/PdfFixture.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <list>

namespace {

constexpr int inputCount = 200;

struct MergeInputs {
  QTemporaryDir dir;
  QStringList paths;
  MergeInputs() {
    const QByteArray page = testsupport::makePdf(1);
    for (int i = 1; i <= inputCount; ++i) {
      paths << dir.filePath(QStringLiteral("page_%1.pdf").arg(i));
      QFile file(paths.back());
      file.open(QIODevice::WriteOnly);
      file.write(page);
    }
  }
};

const MergeInputs& inputs() {
  static const MergeInputs in;
  return in;
}

void BM_MergeOnPdfLayer(benchmark::State& state) {
  const QString output = inputs().dir.filePath(QStringLiteral("layer.pdf"));
  for (auto _ : state) {
    std::list<pdf::PdfDocument> documents;
    pdf::PdfWriter writer;
    for (const QString& path : inputs().paths) {
      const pdf::PdfDocument& document = documents.emplace_back(pdf::PdfDocument::open(path));
      writer.appendPages(document, 1, document.pageCount());
    }
    writer.write(output);
  }
  state.counters["inputs"] = inputCount;
}
BENCHMARK(BM_MergeOnPdfLayer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QpdfEmptyPages(benchmark::State& state) {
  const QString output = inputs().dir.filePath(QStringLiteral("qpdf.pdf"));
  QStringList arguments{QStringLiteral("--empty"), QStringLiteral("--pages")};
  arguments << inputs().paths << QStringLiteral("--") << output;
  for (auto _ : state) {
    if (QProcess::execute(QStringLiteral("qpdf"), arguments) != 0) state.SkipWithError("qpdf --pages failed");
  }
  state.counters["inputs"] = inputCount;
}
BENCHMARK(BM_QpdfEmptyPages)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
