// Create PDF on 30 JPEGs of 12 megapixels (4000 x 3000 at 300 dpi) the
// way the service converts a folder of them: the files queued for the
// conversion worker (CConvert on its own thread, as in the service: reading,
// scaling, encoding, PDF writing, flushes, finished.log, the file in work
// removed), next to img2pdf (which wraps the JPEG without decoding it) on
// the same files in one process. Run the two alternately on the same cores,
// quiet and under load:
//   taskset -c 6,7 bench/alternate -f 'CreatePdf/1|Img2pdf' --base BM_Img2pdf build/bench/vandrel_bench
//   bench/under-disk-load bench/alternate -f 'CreatePdf/1|Img2pdf' --base BM_Img2pdf build/bench/vandrel_bench
// BM_CreatePdf/1: drawn at the action's 72 dpi (the default); /0:
// downsampling off (a colour JPEG then goes into the PDF as it is).
// peak_rss_mb is the process's peak resident memory after our conversions.
// Our conversions take links to the inputs as their files in work: each is
// the file's last use and removes it, as in the service.
#include "actions/AConvert.h"
#include "convert/CConvert.h"
#include "convert/image/JpegEncoder.h"
#include "engine/EngineServices.h"
#include "engine/processing/FilesInWork.h"
#include "model/SampleFlow.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/files/ProcessingSettings.h"
#include "model/flow/FolderNode.h"
#include "platform/Paths.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// The service's conversion worker with one Create PDF folder, its files
// queued to it as the action worker queues them.
class ConvertQueue {
 public:
  explicit ConvertQueue(int downsampleType) {
    const BenchInput& in = input();
    const QString root = in.dir.path();
    work_ = platform::withTrailingSeparator(in.dir.filePath(QStringLiteral("work")));
    ProcessingSettings settings;
    settings.tempFolder = work_;
    settings.flowAnimation = false;
    services_->flowModel.setProcessingSettings(settings);
    services_->fileLogs.configure(in.dir.filePath(QStringLiteral("logs")), 500);
    FlowGroup& flow = sample_.flow(QStringLiteral("Flow"));
    FolderNode& folder = sample_.folder(in.dir.filePath(QStringLiteral("in/")));
    folder.flowLink = &flow;
    filenameTemplateType& definition = sample_.definition(QStringLiteral("JPEG"), QStringLiteral("*.jpg"));
    node_ = &sample_.templateNode(folder, definition, in.dir.filePath(QStringLiteral("fail/")));
    auto action = std::make_unique<actions::AConvert>();
    action->setConversion(ConvertType::createPdf);
    action->downsampleType = downsampleType;
    action->destinationFolder = &sample_.folder(in.output() + u'/');
    addFlowNode(*node_, std::move(action));
    services_->flowModel.runState().processingRunning = true;
    services_->flowModel.runState().processingAllowed = true;
    ConvertEnvironment environment;
    environment.services = services_;
    environment.tempFolder = in.dir.filePath(QStringLiteral("convert-temp"));
    environment.limits.pixelBudget = std::make_shared<image::PixelBudget>(image::PixelBudget::defaultBytes);
    worker_ = std::make_shared<CConvert>(std::move(environment));
    worker_->start();
  }
  ~ConvertQueue() {
    worker_->stop(true);
    services_->flowModel.runState().processingRunning = false;
    clearActiveFiles(services_->flowModel.activeFiles(), nullptr);
  }

  // Queues the files in work as the action worker does (state and list
  // order), then wakes the worker.
  void queue(const QStringList& filesInWork) {
    ActiveFiles& list = services_->flowModel.activeFiles();
    {
      ActiveFilesLock lock = list.lock();
      for (const QString& path : filesInWork) {
        auto file = std::make_unique<File>();
        file->name = QFileInfo(path).fileName();
        file->folder = input().dir.filePath(QStringLiteral("in/"));
        file->tempName = path;
        file->setFileTemplate(node_);
        file->failFile = input().dir.filePath(QStringLiteral("fail/")) + file->name;
        file->size = quint64(QFileInfo(path).size());
        file->setActionIndex(0);
        list.append(std::move(file)).setState(fileConvertQueue);
      }
    }
    worker_->wake();
  }
  // Every queued file converted and gone from the list; false when one
  // stayed (failed or retried) for a minute.
  bool waitUntilDone() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        ActiveFilesLock lock = services_->flowModel.activeFiles().lock();
        if (services_->flowModel.activeFiles().empty()) return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

 private:
  std::shared_ptr<EngineServices> services_ = std::make_shared<EngineServices>();
  SampleFlow sample_{services_->flowModel};
  templateType* node_ = nullptr;
  QString work_;
  std::shared_ptr<CConvert> worker_;
};

void BM_CreatePdf(benchmark::State& state) {
  const BenchInput& in = input();
  ConvertQueue queue(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    in.emptyOutput();
    const QStringList filesInWork = in.filesInWork();
    state.ResumeTiming();
    queue.queue(filesInWork);
    if (!queue.waitUntilDone()) state.SkipWithError("a file was not converted");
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
