// A burst of hostile files beside good ones through the real program
// (`vandrel -service`, default limits), with conversions in two folders and a
// stop in the middle. Two Create PDF folders ("Images", "Pictures") each get
// one-bit PNGs of 16384 x 16384 pixels (40 KB each, a gigabyte as 32-bit
// pixels), a PNG declaring a gigabyte in 68 bytes and cut JPEGs beside good
// JPEGs; a folder that extracts fonts at intake gets PDF stream bombs, the
// PDF whose /W arrays outgrow their sum and a PDF of 1,500 embedded fonts
// beside good PDFs. Once the first picture bomb is out, the service is
// stopped (SIGTERM) and started again; the run ends when every file dropped
// is delivered or failed.
//   VANDREL_BENCH_BURST_COPIES  how many of each file (default 4)
//   VANDREL_BENCH_SERVICE_PROGRAM  the program run (default the one built with the benchmark)
// Counters: peak_rss_MiB (the higher VmHWM of the two runs), stop_s (from
// SIGTERM to the exit), in_flight_at_stop (files neither out nor failed
// then), burst_s (until every file is out or failed),
// delivered, failed, lost (dropped files neither delivered nor failed, nor
// left anywhere: must be 0) and left (files still in a hot folder or the
// temporary folder at the end: must be 0), max_good_jpeg_s (the longest a
// good JPEG took from drop to its PDF). Where each file went goes to
// standard error.
#include "BenchSupport.h"

#include "actions/CheckCases.h"
#include "convert/image/ImageBytes.h"
#include "support/PdfFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace convertburst {

using Clock = std::chrono::steady_clock;


// 1,500 fonts, each embedding a program (the page's content stream stands
// in for one): small on disk, long to extract.
QByteArray manyFontsPdf() {
  testsupport::PdfPage page;
  page.content = "BT /F0 12 Tf 10 10 Td (a) Tj ET";
  page.resources = "/Font << ";
  for (int i = 0; i < 1500; ++i) {
    page.resources += "/F" + QByteArray::number(i) + " << /Type /Font /Subtype /Type1 /BaseFont /Many" +
                      QByteArray::number(i) + " /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile3 4 0 R >> >> ";
  }
  page.resources += ">>";
  return testsupport::makePdf(QList<testsupport::PdfPage>{page});
}

struct Drop {
  QString name;
  QByteArray content;
  const char* flow;
  bool good = false;
  bool jpeg = false;
};

std::vector<Drop> burst(int copies) {
  std::vector<Drop> drops;
  const QByteArray bomb = imagetest::blankOneBitPng(16384, 16384);
  const QByteArray photo = sourceTreeFile("tests/convert/fixtures/images/photo300.jpg");
  const QByteArray pdf = testsupport::makePdf(2);
  const QByteArray fonts = manyFontsPdf();
  for (int i = 0; i < copies; ++i) {
    for (const char* flow : {"Images", "Pictures"}) {
      const QString prefix = QString::fromLatin1(flow).toLower();
      drops.push_back({prefix + QStringLiteral("-onebit%1.png").arg(i), bomb, flow});
      drops.push_back({prefix + QStringLiteral("-declared%1.png").arg(i),
                       sourceTreeFile("tests/fuzz/corpus/image_decode/huge-declared.png"), flow});
      drops.push_back({prefix + QStringLiteral("-cut%1.jpg").arg(i), photo.left(9000), flow});
      drops.push_back({prefix + QStringLiteral("-photo%1.jpg").arg(i), photo, flow, true, true});
      drops.push_back({prefix + QStringLiteral("-second%1.jpg").arg(i), photo, flow, true, true});
    }
    drops.push_back({QStringLiteral("widths%1.pdf").arg(i),
                     sourceTreeFile("tests/fuzz/corpus/font_extraction/"
                                "widths-beyond-their-sum-on-1500-pages-sharing-direct-resources.pdf"),
                     "Fonts"});
    drops.push_back({QStringLiteral("tounicode%1.pdf").arg(i), sourceTreeFile("tests/fuzz/corpus/pdf_text/tounicode-flate-bomb.pdf"),
                     "Fonts"});
    drops.push_back({QStringLiteral("content%1.pdf").arg(i),
                     sourceTreeFile("tests/fuzz/corpus/pdf_text/page-content-flate-bomb.pdf"), "Fonts"});
    drops.push_back({QStringLiteral("manyfonts%1.pdf").arg(i), fonts, "Fonts"});
    drops.push_back({QStringLiteral("good%1.pdf").arg(i), pdf, "Fonts", true});
  }
  return drops;
}

class ConvertBurstService {
 public:
  ConvertBurstService() {
    const QByteArray move = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>";
    const QByteArray createPdf =
        "<action type=\"Convert\" converttype=\"0\" dpi=\"72\" downsampletype=\"1\" quality=\"85\" "
        "destinationfolderid=\"1\"/>";
    const actiontest::CheckCase images{"Images", "extension=\"*\" nopccheck=\"1\" pnall=\"1\"", "", createPdf, {}};
    const actiontest::CheckCase pictures{"Pictures", "extension=\"*\" nopccheck=\"1\" pnall=\"1\"", "", createPdf, {}};
    const actiontest::CheckCase fonts{"Fonts", actiontest::noProjectCode, "extractfonts=\"1\"", move, {}};
    for (const char* folder : {"out", "notify", "fail", "TEMP", "staging", "in-Images", "in-Pictures", "in-Fonts"}) {
      QDir().mkpath(path(QLatin1String(folder)));
    }
    write(path(QStringLiteral("Vandrel.XML")),
          actiontest::checkSettingsFile(home_.path(), {&images, &pictures, &fonts}));
    // The converter of extracted fonts is a quick stand-in: the extraction itself is measured.
    write(path(QStringLiteral("Vandrel.ini")), "[Settings]\nfontforge=/bin/true\n");
  }
  ~ConvertBurstService() { stop(); }

  void start() {
    program_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANDREL_HOME"), home_.path());
    program_->setProcessEnvironment(environment);
    program_->setStandardOutputFile(QProcess::nullDevice());
    program_->start(qEnvironmentVariable("VANDREL_BENCH_SERVICE_PROGRAM", QStringLiteral(VANDREL_PROGRAM)),
                    {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
    program_->waitForStarted();
    const qint64 traced = QFile(path(QStringLiteral("debugLog.txt"))).size();
    waitUntil([&] { return QFile(path(QStringLiteral("debugLog.txt"))).size() > traced; }, 10'000);
  }
  // SIGTERM; the peak memory of the run is kept.
  double stop() {
    if (!program_) return 0;
    peakMiB_ = std::max(peakMiB_, peakResidentMiB());
    const auto begin = Clock::now();
    program_->terminate();
    program_->waitForFinished(120'000);
    program_.reset();
    return std::chrono::duration<double>(Clock::now() - begin).count();
  }
  long peakMiB() { return program_ ? std::max(peakMiB_, peakResidentMiB()) : peakMiB_; }

  QString path(const QString& name) const { return home_.filePath(name); }
  static void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
  }
  // Written beside the hot folder, then renamed into it.
  void drop(const Drop& d) const {
    const QString staged = path(QStringLiteral("staging/") + d.name);
    write(staged, d.content);
    QFile::rename(staged, path(QStringLiteral("in-%1/").arg(QLatin1String(d.flow)) + d.name));
  }
  // The files below a folder (names only).
  QStringList files(const char* folder) const {
    QStringList names;
    QDirIterator it(path(QLatin1String(folder)), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) names << QFileInfo(it.next()).fileName();
    return names;
  }

 private:
  long peakResidentMiB() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(program_->processId()));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return 0;
  }

  QTemporaryDir home_;
  std::unique_ptr<QProcess> program_;
  long peakMiB_ = 0;
};

// The name a dropped file has once delivered or failed: a picture becomes a PDF.
QString baseOf(const QString& name) { return name.section(u'.', 0, 0); }
QString pdfOf(const Drop& d) { return baseOf(d.name) + QStringLiteral(".pdf"); }

void BM_HostileBurstWithConversionsInTwoFoldersAndAStop(benchmark::State& state) {
  const std::vector<Drop> drops = burst(benchSetting("VANDREL_BENCH_BURST_COPIES", 4));
  for (auto _ : state) {
    ConvertBurstService service;
    service.start();
    const auto begin = Clock::now();
    std::map<QString, Clock::time_point> dropped;
    for (const Drop& d : drops) {
      service.drop(d);
      dropped[baseOf(d.name)] = Clock::now();
    }
    const auto accounted = [&] {
      QThread::msleep(200);  // the listings cost the service no more than that
      QStringList names = service.files("out") + service.files("fail");
      int found = 0;
      for (const Drop& d : drops) found += names.contains(d.name) || names.contains(pdfOf(d), Qt::CaseInsensitive);
      return found;
    };
    const int total = int(drops.size());
    // Stopped while the conversion worker is in the middle of the burst:
    // once the first picture bomb is out.
    waitUntil(
        [&] {
          QThread::msleep(50);
          const QStringList out = service.files("out");
          return std::any_of(out.begin(), out.end(), [](const QString& n) { return n.contains(QLatin1String("onebit")); });
        },
        600'000);
    const int inFlightAtStop = total - accounted();
    const double stopSeconds = service.stop();
    service.start();
    std::map<QString, double> goodJpegSeconds;
    waitUntil(
        [&] {
          const QStringList out = service.files("out");
          for (const Drop& d : drops) {
            const QString pdf = pdfOf(d);
            if (d.jpeg && !goodJpegSeconds.count(pdf) && out.contains(pdf, Qt::CaseInsensitive)) {
              goodJpegSeconds[pdf] = std::chrono::duration<double>(Clock::now() - dropped[baseOf(d.name)]).count();
            }
          }
          return accounted() >= total;
        },
        900'000);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    state.SetIterationTime(seconds);
    const QStringList out = service.files("out");
    const QStringList failed = service.files("fail");
    QStringList left;
    for (const char* folder : {"in-Images", "in-Pictures", "in-Fonts", "TEMP"}) left += service.files(folder);
    int lost = 0;
    for (const Drop& d : drops) {
      const bool somewhere = out.contains(d.name) || out.contains(pdfOf(d), Qt::CaseInsensitive) ||
                             failed.contains(d.name) || left.contains(d.name) ||
                             std::any_of(left.begin(), left.end(), [&](const QString& n) { return n.startsWith(baseOf(d.name) + u'.'); });
      lost += somewhere ? 0 : 1;
    }
    double maxGood = 0;
    for (const auto& [name, s] : goodJpegSeconds) maxGood = std::max(maxGood, s);
    state.counters["burst_s"] = seconds;
    state.counters["stop_s"] = stopSeconds;
    state.counters["in_flight_at_stop"] = inFlightAtStop;
    state.counters["peak_rss_MiB"] = double(service.peakMiB());
    state.counters["delivered"] = out.size();
    state.counters["failed"] = failed.size();
    state.counters["lost"] = lost;
    state.counters["left"] = left.size();
    state.counters["max_good_jpeg_s"] = maxGood;
    std::fprintf(stderr, "failed: %s\n", qPrintable(failed.join(u' ')));
    std::fprintf(stderr, "delivered: %s\n", qPrintable(out.join(u' ')));
    std::fprintf(stderr, "left: %s\n", qPrintable(left.join(u' ')));
    if (lost != 0 || !left.isEmpty()) state.SkipWithError("a file was lost or left behind");
  }
}
BENCHMARK(BM_HostileBurstWithConversionsInTwoFoldersAndAStop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace convertburst
