// Merging PDFs into one, as the Merge PDFs type does it (each input opened
// on the PDF layer, its pages appended, the output written aside, made
// durable and renamed), next to `qpdf --empty --pages ... -- out.pdf` on the
// same inputs in the same run (aim: at least qpdf's speed). Arguments: the
// number of inputs and their pages each, 200 one-page PDFs and 50 of ten
// pages of the tests' PDF writer; the RealPdfs pair takes 50 PDFs of four
// pages of text that Ghostscript writes at the start (embedded subset fonts,
// compressed streams, as documents arrive). Run them alternately on the same
// cores, quiet and under disk load:
//   taskset -c 6,7 bench/alternate -f 'RealPdfs' --base BM_QpdfRealPdfs build/bench/vandrel_bench
//   bench/under-disk-load bench/alternate -f 'RealPdfs' --base BM_QpdfRealPdfs build/bench/vandrel_bench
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
  MergeInputs() = default;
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

constexpr int realCount = 50;
constexpr int realPages = 4;

// A page of text in three fonts, different on every page of every file.
QString textPagesProgram(int file) {
  return QStringLiteral(
             "/F [/Times-Roman /Helvetica /Courier] def "
             "1 1 %2 { /p exch def 0 1 44 { /l exch def F l 3 mod get findfont 10 scalefont setfont "
             "60 760 l 16 mul sub moveto (File %1 page ) show p 3 string cvs show "
             "( line ) show l 3 string cvs show "
             "(: the quick brown fox jumps over the lazy dog, 0123456789.) show } for showpage } for")
      .arg(file)
      .arg(realPages);
}

// The Ghostscript-written inputs, made once; none when Ghostscript fails.
const MergeInputs& realInputs() {
  static const std::unique_ptr<MergeInputs> made = [] {
    auto in = std::make_unique<MergeInputs>();
    for (int i = 1; i <= realCount; ++i) {
      const QString path = in->dir.filePath(QStringLiteral("real_%1.pdf").arg(i));
      const QStringList arguments{QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                  QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                                  QStringLiteral("-dPDFSETTINGS=/prepress"),
                                  QStringLiteral("-sOutputFile=") + path, QStringLiteral("-c"), textPagesProgram(i)};
      if (QProcess::execute(QStringLiteral("gs"), arguments) != 0) return std::make_unique<MergeInputs>();
      in->paths << path;
    }
    return in;
  }();
  return *made;
}

// The Merge PDFs type's work: every input opened, its pages appended, the
// output written.
void mergeOnPdfLayer(const MergeInputs& in, const QString& output) {
  std::list<pdf::PdfDocument> documents;
  pdf::PdfWriter writer;
  for (const QString& path : in.paths) {
    const pdf::PdfDocument& document = documents.emplace_back(pdf::PdfDocument::open(path));
    writer.appendPages(document, 1, document.pageCount());
  }
  writer.write(output);
}

void qpdfEmptyPages(benchmark::State& state, const MergeInputs& in) {
  const QString output = in.dir.filePath(QStringLiteral("qpdf.pdf"));
  QStringList arguments{QStringLiteral("--empty"), QStringLiteral("--pages")};
  arguments << in.paths << QStringLiteral("--") << output;
  for (auto _ : state) {
    if (QProcess::execute(QStringLiteral("qpdf"), arguments) != 0) state.SkipWithError("qpdf --pages failed");
  }
  state.counters["inputs"] = double(in.paths.size());
}

void BM_MergeRealPdfs(benchmark::State& state) {
  const MergeInputs& in = realInputs();
  if (in.paths.isEmpty()) {
    state.SkipWithError("Ghostscript made no inputs");
    return;
  }
  for (auto _ : state) mergeOnPdfLayer(in, in.dir.filePath(QStringLiteral("layer.pdf")));
  state.counters["inputs"] = double(in.paths.size());
}
BENCHMARK(BM_MergeRealPdfs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_QpdfRealPdfs(benchmark::State& state) {
  const MergeInputs& in = realInputs();
  if (in.paths.isEmpty()) {
    state.SkipWithError("Ghostscript made no inputs");
    return;
  }
  qpdfEmptyPages(state, in);
}
BENCHMARK(BM_QpdfRealPdfs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MergeOnPdfLayer(benchmark::State& state) {
  const MergeInputs& in = inputs(state);
  const QString output = in.dir.filePath(QStringLiteral("layer.pdf"));
  for (auto _ : state) mergeOnPdfLayer(in, output);
  state.counters["inputs"] = double(state.range(0));
}
BENCHMARK(BM_MergeOnPdfLayer)->Args({200, 1})->Args({50, 10})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_QpdfEmptyPages(benchmark::State& state) { qpdfEmptyPages(state, inputs(state)); }
BENCHMARK(BM_QpdfEmptyPages)->Args({200, 1})->Args({50, 10})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
