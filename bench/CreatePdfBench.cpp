// Create PDF on 30 JPEGs of 12 megapixels (4000 x 3000 at 300 dpi): the
// conversions' reading, scaling, encoding and PDF writing, next to img2pdf
// (which wraps the JPEG without decoding it) on the same files in one
// process. Run the two alternately on the same cores, quiet and under load:
//   taskset -c 6,7 bench/alternate -f 'CreatePdf/1|Img2pdf' --base BM_Img2pdf build/bench/vandrel_bench
//   bench/under-disk-load bench/alternate -f 'CreatePdf/1|Img2pdf' --base BM_Img2pdf build/bench/vandrel_bench
// BM_CreatePdf/1: drawn at the action's 72 dpi (the default); /0:
// downsampling off (a colour JPEG then goes into the PDF as it is).
// peak_rss_mb is the process's peak resident memory after our conversions.
// Our conversions take links to the inputs as their files in work: each is
// the file's last use and removes it, as in the service.
#include "actions/AConvert.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/image/JpegEncoder.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "model/flow/RunState.h"
#include "platform/Event.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int imageCount = 30;
constexpr int width = 4000;
constexpr int height = 3000;

// A photo-like picture: smooth gradients under fine noise, so the JPEG has
// the size of a real one (a few MB), not of a flat area.
QByteArray photoJpeg() {
  image::RgbBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.xDpi = bitmap.yDpi = 300.0;
  bitmap.pixels.resize(std::size_t(width) * height * 3);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = int(noise >> 28) - 8;
      std::uint8_t* p = &bitmap.pixels[(std::size_t(y) * width + x) * 3];
      p[0] = std::uint8_t(std::clamp(x * 255 / width + n, 0, 255));
      p[1] = std::uint8_t(std::clamp(y * 255 / height + n, 0, 255));
      p[2] = std::uint8_t(std::clamp(128 + ((x ^ y) & 31) + n, 0, 255));
    }
  }
  return image::encodeJpeg(bitmap, 90, nullptr);
}

struct BenchInput {
  QTemporaryDir dir;
  QStringList sources;
  BenchInput() {
    const QByteArray jpeg = photoJpeg();
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    for (int i = 0; i < imageCount; ++i) {
      const QString path = dir.filePath(QStringLiteral("in/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.write(jpeg);
      sources << path;
    }
  }
  QString output() const { return dir.filePath(QStringLiteral("out")); }
  void emptyOutput() const {
    QDir(output()).removeRecursively();
    QDir().mkpath(output());
  }
  // The files in work of one run: links to the inputs, since a conversion
  // that is the file's last use removes the file in work, as the service's
  // does (the removal is part of the timing, the linking is not).
  QStringList filesInWork() const {
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QStringList linked;
    for (const QString& source : sources) {
      linked << work + u'/' + QFileInfo(source).fileName();
      ::link(QFile::encodeName(source).constData(), QFile::encodeName(linked.back()).constData());
    }
    return linked;
  }
};

const BenchInput& input() {
  static const BenchInput in;
  return in;
}

// The interpreter img2pdf runs on (its first line names it).
QString img2pdfInterpreter(const QString& img2pdf) {
  QFile script(img2pdf);
  if (!script.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = script.readLine().trimmed();
  return line.startsWith("#!/") && !line.contains(' ') ? QString::fromLocal8Bit(line.mid(2)) : QString();
}

// img2pdf's module over every file in one process, as a user converting a
// folder would run it (a process per file measures Python's start-up, 0.3 s,
// instead of the conversion). Seconds, negative when it failed.
double img2pdfOnce(const QString& interpreter) {
  const BenchInput& in = input();
  in.emptyOutput();
  static const QString script = QStringLiteral(
      "import img2pdf, sys\n"
      "args = sys.argv[1:]\n"
      "for source, target in zip(args[0::2], args[1::2]):\n"
      "    with open(target, 'wb') as out:\n"
      "        out.write(img2pdf.convert(source))\n");
  QStringList arguments{QStringLiteral("-c"), script};
  for (const QString& source : in.sources) {
    arguments << source << in.output() + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".pdf");
  }
  QElapsedTimer timer;
  timer.start();
  if (QProcess::execute(interpreter, arguments) != 0) return -1;
  return double(timer.nsecsElapsed()) / 1e9;
}

void BM_CreatePdf(benchmark::State& state) {
  const BenchInput& in = input();
  FolderNode destination;
  destination.name = in.output() + u'/';
  actions::AConvert action;
  action.setConversion(ConvertType::createPdf);
  action.downsampleType = int(state.range(0));
  File file;
  ConvertLimits limits;
  ConvertEngines engines;
  platform::Event stop(false, false);
  RunState running;
  running.processingRunning = true;
  ConvertTotals totals;
  action.destinationFolder = &destination;
  for (auto _ : state) {
    state.PauseTiming();
    in.emptyOutput();
    const QStringList filesInWork = in.filesInWork();
    state.ResumeTiming();
    for (const QString& source : filesInWork) {
      file.name = QFileInfo(source).fileName();
      file.tempName = source;
      file.size = quint64(QFileInfo(source).size());
      ConvertJob job{file, action, in.dir.path(), QString(), limits, engines, stop, running, totals};
      createPdf(job);
    }
  }
  if (QDir(in.output()).entryList(QDir::Files).size() != imageCount) state.SkipWithError("PDFs missing");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["images_per_s"] = benchmark::Counter(double(state.iterations()) * imageCount, benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
}

void BM_Img2pdf(benchmark::State& state) {
  const QString img2pdf = QStandardPaths::findExecutable(QStringLiteral("img2pdf"));
  const QString interpreter = img2pdf.isEmpty() ? QString() : img2pdfInterpreter(img2pdf);
  if (interpreter.isEmpty()) {
    state.SkipWithError("no img2pdf");
    return;
  }
  for (auto _ : state) {
    if (img2pdfOnce(interpreter) < 0) state.SkipWithError("img2pdf failed");
  }
  if (QDir(input().output()).entryList(QDir::Files).size() != imageCount) state.SkipWithError("PDFs missing");
  state.counters["images_per_s"] = benchmark::Counter(double(state.iterations()) * imageCount, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_CreatePdf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Img2pdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
