// A burst of hostile files beside good ones through the real program
// (`vandrel -service`, default limits): one-bit PNGs of 16384 x 16384
// pixels (40 KB each, a gigabyte as 32-bit pixels), a PNG declaring a
// gigabyte in 68 bytes and cut JPEGs and TIFFs into a Create PDF flow; PDF
// stream bombs, the 10 KB PDF whose /W arrays outgrow their sum on 1500
// pages and a cut PDF into a flow that extracts fonts at intake; an
// overlapping-item zip bomb and a cut zip into an unzip flow. A good JPEG,
// PDF and zip go into each flow beside them, and a probe file is dropped
// into a fourth, plain folder every 250 ms while the burst lasts: its time
// from drop to delivery is how long the burst held up another folder's
// intake.
//   VANDREL_BENCH_BURST_COPIES  how many of each hostile file (default 4)
//   VANDREL_BENCH_SERVICE_PROGRAM  the program run (default the one built with the benchmark)
// Counters: peak_rss_MiB (the service's VmHWM after the burst), idle_probe_ms
// (the median before the burst), max_probe_ms and median_probe_ms (during
// it), failed and delivered (files of the burst), burst_s (until every file
// is out or failed). The names of both go to standard error.
#include "BenchSupport.h"

#include "actions/CheckCases.h"
#include "convert/image/ImageBytes.h"
#include "support/PdfFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray sourceFile(const char* relative) { return sourceTreeFile(relative); }

struct Drop {
  QString name;
  QByteArray content;
  const char* flow;
};

std::vector<Drop> burst(int copies) {
  std::vector<Drop> drops;
  const QByteArray bomb = imagetest::blankOneBitPng(16384, 16384);
  const QByteArray photo = sourceFile("tests/convert/fixtures/images/photo300.jpg");
  const QByteArray pdf = testsupport::makePdf(2);
  const QByteArray zip = sourceFile("tests/fuzz/corpus/zip/two-files.zip");
  const struct {
    const char* name;
    QByteArray content;
    const char* flow;
  } hostile[] = {
      {"onebit%1.png", bomb, "Images"},
      {"declared%1.png", sourceFile("tests/fuzz/corpus/image_decode/huge-declared.png"), "Images"},
      {"cut%1.jpg", photo.left(9000), "Images"},
      {"cut%1.tif", sourceFile("tests/fuzz/corpus/image_decode/cut.tif"), "Images"},
      {"widths%1.pdf",
       sourceFile("tests/fuzz/corpus/font_extraction/widths-beyond-their-sum-on-1500-pages-sharing-direct-resources.pdf"),
       "Fonts"},
      {"tounicode%1.pdf", sourceFile("tests/fuzz/corpus/pdf_text/tounicode-flate-bomb.pdf"), "Fonts"},
      {"content%1.pdf", sourceFile("tests/fuzz/corpus/pdf_text/page-content-flate-bomb.pdf"), "Fonts"},
      {"cut%1.pdf", pdf.left(pdf.size() / 2), "Fonts"},
      {"overlap%1.zip", sourceFile("tests/fuzz/corpus/zip/overlapping-items-bomb.zip"), "Zips"},
      {"cut%1.zip", zip.left(zip.size() / 2), "Zips"},
  };
  for (int i = 0; i < copies; ++i) {
    for (const auto& h : hostile) drops.push_back({QString::fromLatin1(h.name).arg(i), h.content, h.flow});
    drops.push_back({QStringLiteral("photo%1.jpg").arg(i), photo, "Images"});
    drops.push_back({QStringLiteral("good%1.pdf").arg(i), pdf, "Fonts"});
    drops.push_back({QStringLiteral("good%1.zip").arg(i), zip, "Zips"});
  }
  return drops;
}

class BurstService {
 public:
  BurstService() {
    const QByteArray move = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>";
    const actiontest::CheckCase images{
        "Images", "extension=\"*\" nopccheck=\"1\" pnall=\"1\"", "",
        "<action type=\"Convert\" converttype=\"0\" dpi=\"72\" downsampletype=\"1\" quality=\"85\" "
        "destinationfolderid=\"1\"/>",
        {}};
    const actiontest::CheckCase fonts{"Fonts", actiontest::noProjectCode, "extractfonts=\"1\"", move, {}};
    const actiontest::CheckCase zips{"Zips", "extension=\"*.ZIP\" nopccheck=\"1\" pnall=\"1\"", "",
                                     "<action type=\"Prefix\" unzip=\"1\" createfolder=\"1\" distributetype=\"9\" "
                                     "distributetext=\"{[a-z0-9]+}\\.zip\" destinationfolderid=\"1\"/>",
                                     {}};
    const actiontest::CheckCase probe{"Probe", "extension=\"*\" nopccheck=\"1\" pnall=\"1\"", "", move, {}};
    for (const char* folder : {"out", "notify", "fail", "TEMP", "staging", "in-Images", "in-Fonts", "in-Zips",
                               "in-Probe"}) {
      QDir().mkpath(path(QLatin1String(folder)));
    }
    write(path(QStringLiteral("Vandrel.XML")),
          actiontest::checkSettingsFile(home_.path(), {&images, &fonts, &zips, &probe}));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANDREL_HOME"), home_.path());
    program_.setProcessEnvironment(environment);
    program_.setStandardOutputFile(QProcess::nullDevice());
    program_.start(qEnvironmentVariable("VANDREL_BENCH_SERVICE_PROGRAM", QStringLiteral(VANDREL_PROGRAM)),
                   {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
    program_.waitForStarted();
    waitUntil([&] { return QFile(path(QStringLiteral("debugLog.txt"))).size() > 0; }, 10'000);
  }
  ~BurstService() {
    program_.terminate();
    program_.waitForFinished(60'000);
  }

  QString path(const QString& name) const { return home_.filePath(name); }
  static void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
  }
  // Written beside the hot folder, then renamed into it.
  void drop(const QString& name, const QByteArray& content, const char* flow) const {
    const QString staged = path(QStringLiteral("staging/") + name);
    write(staged, content);
    QFile::rename(staged, path(QStringLiteral("in-%1/").arg(QLatin1String(flow)) + name));
  }
  QStringList listing(const char* folder) const {
    return QDir(path(QLatin1String(folder))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }
  int count(const char* folder) const { return int(listing(folder).size()); }
  // One probe file through the plain folder: milliseconds until delivered
  // (-1 after a minute).
  double probe(int number) const {
    const QString name = QStringLiteral("probe%1.txt").arg(number);
    const auto begin = Clock::now();
    drop(name, "probe", "Probe");
    if (!waitUntil([&] { return QFile::exists(path(QStringLiteral("out/") + name)); }, 60'000)) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  }
  long peakResidentMiB() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(program_.processId()));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return 0;
  }

 private:
  QTemporaryDir home_;
  QProcess program_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_HostileBurstBesideGoodFiles(benchmark::State& state) {
  const std::vector<Drop> drops = burst(benchSetting("VANDREL_BENCH_BURST_COPIES", 4));
  for (auto _ : state) {
    BurstService service;
    std::vector<double> idle;
    int probes = 0;
    for (; probes < 9; ++probes) idle.push_back(service.probe(probes));
    const auto begin = Clock::now();
    for (const Drop& d : drops) service.drop(d.name, d.content, d.flow);
    // Each file failed or delivered (a PDF per picture, the PDF itself, a folder per zip).
    const auto done = [&] { return service.count("fail") + service.count("out") - probes >= int(drops.size()); };
    std::vector<double> during;
    while (!done() && Clock::now() - begin < std::chrono::minutes(10)) {
      during.push_back(service.probe(probes++));
      QThread::msleep(250);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    state.SetIterationTime(seconds);
    state.counters["burst_s"] = seconds;
    state.counters["peak_rss_MiB"] = double(service.peakResidentMiB());
    state.counters["idle_probe_ms"] = median(idle);
    state.counters["median_probe_ms"] = median(during);
    state.counters["max_probe_ms"] = during.empty() ? 0.0 : *std::max_element(during.begin(), during.end());
    state.counters["failed"] = service.count("fail");
    state.counters["delivered"] = service.count("out") - probes;
    // What went where, for the record.
    std::fprintf(stderr, "failed: %s\n", qPrintable(service.listing("fail").join(u' ')));
    QStringList delivered = service.listing("out");
    delivered.removeIf([](const QString& name) { return name.startsWith(QLatin1String("probe")); });
    std::fprintf(stderr, "delivered: %s\n", qPrintable(delivered.join(u' ')));
    if (!done()) state.SkipWithError("not every file was delivered or failed within 10 minutes");
  }
}
BENCHMARK(BM_HostileBurstBesideGoodFiles)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
