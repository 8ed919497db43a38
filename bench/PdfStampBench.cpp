// The two PDF changes that rewrite a whole file, next to qpdf on the same
// inputs in the same run:
// - the watermark (page 1 of a one-page PDF on every page of a 100-page
//   document, in front) against `qpdf in --overlay mark --repeat=1 -- out`
//   and against a plain `qpdf in out`, the least any rewrite costs;
// - the text change of a Move/Copy action ("Beta" becomes "Omi" on page 1)
//   in 100 one-page PDFs against a plain `qpdf in out` of each.
#include "convert/PdfTools.h"
#include "engine/pdftext/PdfTextJobs.h"
#include "support/PdfFixture.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int documentPages = 100;
constexpr int textFiles = 100;

// "Alpha " at x 100, "Beta" from 156.7 to 197.84 (Helvetica 20 pt), " Gamma" after it.
const QByteArray textPage = "BT /F1 20 Tf 100 500 Td (Alpha ) Tj (Beta) Tj ( Gamma) Tj ET";
const QByteArray helvetica = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
const QByteArray betaToOmi =
    "<replacement orgtext=\"Beta\" newtext=\"Omi\" fontsize=\"20\" x=\"156.7;170.04;181.16;186.72\" "
    "y=\"500;500;500;500\"/>";

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

struct StampInputs {
  QTemporaryDir dir;
  QString document = dir.filePath(QStringLiteral("document.pdf"));
  QString mark = dir.filePath(QStringLiteral("mark.pdf"));
  QStringList textPaths;
  StampInputs() {
    writeFile(document, testsupport::makePdf(documentPages));
    writeFile(mark, testsupport::makePdf({testsupport::PdfPage{200, 100, 0, "BT /F1 30 Tf 20 40 Td (DRAFT) Tj ET", helvetica}}));
    const QByteArray text = testsupport::makePdf({testsupport::PdfPage{612, 792, 0, textPage, helvetica}});
    for (int i = 1; i <= textFiles; ++i) {
      textPaths << dir.filePath(QStringLiteral("text_%1.pdf").arg(i));
      writeFile(textPaths.back(), text);
    }
  }
};

const StampInputs& inputs() {
  static const StampInputs in;
  return in;
}

QString output(const char* name) { return inputs().dir.filePath(QString::fromLatin1(name)); }

void runQpdf(benchmark::State& state, const QStringList& arguments) {
  if (QProcess::execute(QStringLiteral("qpdf"), arguments) != 0) state.SkipWithError("qpdf failed");
}

void BM_WatermarkOnPdfLayer(benchmark::State& state) {
  for (auto _ : state) {
    pdftools::insertWatermark(inputs().document, output("marked.pdf"), inputs().mark, 0, true, false);
  }
  state.counters["pages"] = documentPages;
}
BENCHMARK(BM_WatermarkOnPdfLayer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QpdfOverlay(benchmark::State& state) {
  for (auto _ : state) {
    runQpdf(state, {inputs().document, QStringLiteral("--overlay"), inputs().mark, QStringLiteral("--repeat=1"),
                    QStringLiteral("--"), output("overlaid.pdf")});
  }
  state.counters["pages"] = documentPages;
}
BENCHMARK(BM_QpdfOverlay)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QpdfRewriteDocument(benchmark::State& state) {
  for (auto _ : state) runQpdf(state, {inputs().document, output("rewritten.pdf")});
  state.counters["pages"] = documentPages;
}
BENCHMARK(BM_QpdfRewriteDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TextChangeOnPdfLayer(benchmark::State& state) {
  const pdf::FontSettings fonts;
  for (auto _ : state) {
    for (const QString& path : inputs().textPaths) {
      pdftext::changeText(fonts, path, output("changed.pdf"), {betaToOmi});
    }
  }
  state.counters["files"] = textFiles;
}
BENCHMARK(BM_TextChangeOnPdfLayer)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QpdfRewriteFiles(benchmark::State& state) {
  for (auto _ : state) {
    for (const QString& path : inputs().textPaths) runQpdf(state, {path, output("copied.pdf")});
  }
  state.counters["files"] = textFiles;
}
BENCHMARK(BM_QpdfRewriteFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
