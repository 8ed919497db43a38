// Reading the text of page 1 of 1,000 PDFs: the text layer (operations,
// fonts, runs with their glyph positions) next to `pdftotext -f 1 -l 1` on
// the same files in the same run. The files are made once by Ghostscript
// from PostScript text (a page of several fonts, sizes and lines each) and
// split into one file per page by qpdf.
#include "pdf/CPDF.h"
#include "pdf/PdfPageText.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Makes the PDFs on first use and times two ways of reading them. Both benchmarks go through
// input(), which builds one TextInput and hands out the same file list, and they ask for it before
// their timed loops, so making the files is not measured. A tool that fails shows up only as a
// file count other than fileCount, on which both benchmarks skip.
constexpr int fileCount = 1000;

struct TextInput {
  QTemporaryDir dir;
  QStringList files;
  TextInput() {
    QByteArray ps = "%!PS\n";
    const char* fonts[] = {"/Helvetica", "/Times-Roman", "/Courier-Bold", "/Helvetica-Oblique"};
    for (int page = 0; page < fileCount; ++page) {
      for (int line = 0; line < 40; ++line) {
        ps += QByteArray(fonts[(page + line) % 4]) + " findfont " + QByteArray::number(9 + line % 5) +
              " scalefont setfont 40 " + QByteArray::number(780 - line * 18) + " moveto (Line " +
              QByteArray::number(line) + " of page " + QByteArray::number(page) +
              ": the quick brown fox jumps over the lazy dog, 0123456789) show\n";
      }
      ps += "showpage\n";
    }
    const QString source = dir.filePath(QStringLiteral("text.ps"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(ps) != ps.size()) return;
    // Flushes the buffered PostScript to disk before gs opens it.
    file.close();
    const QString all = dir.filePath(QStringLiteral("all.pdf"));
    QProcess::execute(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                                             QStringLiteral("-sOutputFile=") + all, source});
    QDir().mkpath(dir.filePath(QStringLiteral("pages")));
    QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--split-pages"), all,
                                               dir.filePath(QStringLiteral("pages/page-%d.pdf"))});
    for (const QString& name : QDir(dir.filePath(QStringLiteral("pages"))).entryList({QStringLiteral("*.pdf")})) {
      files << dir.filePath(QStringLiteral("pages/") + name);
    }
  }
};

const TextInput& input() {
  // Built once and kept until the program ends, when the temporary folder is removed with its
  // files.
  static const TextInput in;
  return in;
}

void BM_TextLayerPage1(benchmark::State& state) {
  if (input().files.size() != fileCount) {
    state.SkipWithError("the input files could not be made");
    return;
  }
  std::size_t glyphs = 0;
  for (auto _ : state) {
    for (const QString& path : input().files) {
      const pdf::PdfDocument document = pdf::PdfDocument::open(path);
      const pdf::PageText page = pdf::readPageText(document, 1);
      // A new job for each file, so nothing it holds carries over from one PDF to the next.
      pdf::CPDF job;
      for (const pdf::TextOperation& op : page.operations) {
        pdf::pdfRunType run;
        run.init(op, job.fontOfRun(op.state.font), QStringLiteral("font"));
        glyphs += run.glyphPositions.size();
      }
    }
  }
  state.counters["files"] = fileCount;
  // The sum runs over all iterations, so dividing by them keeps the figure the same whatever their
  // number.
  state.counters["glyphsPerRun"] = double(glyphs) / double(state.iterations());
}
BENCHMARK(BM_TextLayerPage1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Pdftotext(benchmark::State& state) {
  if (input().files.size() != fileCount) {
    state.SkipWithError("the input files could not be made");
    return;
  }
  for (auto _ : state) {
    for (const QString& path : input().files) {
      // One process per file, so the time includes 1,000 program starts; the text goes to
      // /dev/null to keep disk writes out.
      QProcess::execute(QStringLiteral("pdftotext"),
                        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path,
                         QStringLiteral("/dev/null")});
    }
  }
  state.counters["files"] = fileCount;
}
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
