// The zip writer over a folder of mixed files (page descriptions, image-like
// binary data, already compressed archives, many small files) next to
// Info-ZIP's `zip -6` over the same folder in the same run; the zip reader
// unpacking Info-ZIP's archive of it next to Info-ZIP's `unzip`.
// VANDREL_BENCH_ZIP_MB sets the folder size (default 64 MiB).
#include "app/zip/ZipReader.h"
#include "app/zip/ZipWriter.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Fills a temporary folder once, in its constructor. `names` holds paths relative to `files`, and
// `bytes` sums the uncompressed contents, the amount every benchmark reports as processed. `dir`
// must stay declared before `files`, whose initializer reads dir.path().
struct MixedFolder {
  QTemporaryDir dir;
  QString files;
  std::vector<QString> names;
  qint64 bytes = 0;

  MixedFolder() : files(dir.path() + QStringLiteral("/files")) {
    bool ok = false;
    const qint64 mb = qEnvironmentVariableIntValue("VANDREL_BENCH_ZIP_MB", &ok);
    // An unset, non-numeric, zero or negative setting falls back to 64. The shift turns MiB into
    // bytes in 64-bit arithmetic, so 4096 gives 4 GiB without overflow.
    const qint64 total = (ok && mb > 0 ? mb : 64) << 20;
    QDir().mkpath(files + QStringLiteral("/small"));
    // The fixed seed gives the same contents on each run, so timings and ratios of separate runs
    // can be compared.
    QRandomGenerator generator(5);
    // Random bytes leave a compressor nothing to shrink, which is why they stand in for both the
    // images and the packed archives.
    auto binary = [&](qint64 size) {
      QByteArray b(size, Qt::Uninitialized);
      for (char& c : b) c = static_cast<char>(generator.generate());
      return b;
    };
    // Compressible text of drawing operators: a draw of 4217 becomes the coordinate 421.7. The
    // last line may run past `size` before the cut, hence the spare 100 bytes in the reserve.
    auto page = [&](qint64 size) {
      QByteArray b;
      b.reserve(size + 100);
      while (b.size() < size) {
        b.append(QByteArray::number(generator.bounded(6000) / 10.0, 'f', 1) + ' ' +
                 QByteArray::number(generator.bounded(8000) / 10.0, 'f', 1) + (generator.bounded(3) ? " l\n" : " m\n"));
        if (generator.bounded(20) == 0)
          b.append("BT /F1 9 Tf (Sheet " + QByteArray::number(generator.bounded(500)) + ") Tj ET\n");
      }
      b.truncate(size);
      return b;
    };
    // QFile creates no folders, so `files` and its `small` subfolder have to exist before the
    // first call.
    auto put = [&](const QString& name, const QByteArray& content) {
      QFile file(files + u'/' + name);
      if (file.open(QIODevice::WriteOnly)) file.write(content);
      names.push_back(name);
      bytes += content.size();
    };
    int n = 0;
    // Adds whole rounds until the total is reached, so the folder may end up slightly larger. At
    // 64 MiB a round is 4 + 2 + 1 MiB plus 32 files of 4 KiB, 7.125 MiB, and nine rounds make
    // 64.125 MiB.
    while (bytes < total) {
      ++n;
      put(QStringLiteral("page%1.ps").arg(n), page(total / 16));
      put(QStringLiteral("image%1.tif").arg(n), binary(total / 32));
      put(QStringLiteral("packed%1.gz").arg(n), binary(total / 64));
      for (int i = 0; i < 32; ++i) put(QStringLiteral("small/n%1_%2.xml").arg(n).arg(i), page(4096));
    }
  }
};

// Built on the first call and shared by all four benchmarks, so they work on identical files.
MixedFolder& folder() {
  static MixedFolder f;
  return f;
}

void BM_ZipWriter(benchmark::State& state) {
  MixedFolder& f = folder();
  const QString archive = f.dir.path() + QStringLiteral("/ours.zip");
  // The whole folder at once, as the Zip Files action gives it.
  std::vector<zip::ZipWriter::Source> sources;
  for (const QString& name : f.names) sources.push_back({name, f.files + u'/' + name});
  for (auto _ : state) {
    auto writer = zip::ZipWriter::create(archive, 0644);
    // close() belongs to the timed work: an archive counts only when both adding and closing
    // succeed.
    if (writer->addAll(sources) != zip::ok || writer->close() != zip::ok) state.SkipWithError("zip failed");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  // Archive size over source size, taken from the last iteration's archive: 0.5 means half the
  // size.
  state.counters["ratio"] = double(QFileInfo(archive).size()) / double(f.bytes);
}

void BM_InfoZip6(benchmark::State& state) {
  MixedFolder& f = folder();
  const QString archive = f.dir.path() + QStringLiteral("/infozip.zip");
  for (auto _ : state) {
    // `zip` updates an archive that already exists, so the old one goes first and each iteration
    // compresses everything anew.
    QFile::remove(archive);
    QProcess zip;
    zip.setWorkingDirectory(f.files);
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-6"), QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")});
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0) state.SkipWithError("zip failed");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  state.counters["ratio"] = double(QFileInfo(archive).size()) / double(f.bytes);
}

// Info-ZIP's archive of the folder, made once.
const QString& infoZipArchive(benchmark::State& state) {
  // Runs once per process, and before the callers' timed loops. A failure is remembered as an
  // empty path, so each later caller is skipped too, with no second try.
  static const QString archive = [] {
    MixedFolder& f = folder();
    const QString path = f.dir.path() + QStringLiteral("/unzip-source.zip");
    QProcess zip;
    zip.setWorkingDirectory(f.files);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-6"), QStringLiteral("-q"), QStringLiteral("-r"), path, QStringLiteral(".")});
    return zip.waitForFinished(-1) && zip.exitCode() == 0 ? path : QString();
  }();
  if (archive.isEmpty()) state.SkipWithError("zip failed");
  return archive;
}

void BM_ZipReader(benchmark::State& state) {
  MixedFolder& f = folder();
  const QString& archive = infoZipArchive(state);
  const QString root = f.dir.path() + QStringLiteral("/ours-out");
  for (auto _ : state) {
    // Clearing the previous output is inside the timed loop here and in BM_InfoUnzip, so both
    // carry that cost.
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    auto reader = zip::ZipReader::open(archive, root);
    for (int i = 0; reader && i < reader->itemCount(); ++i) {
      if (reader->unzipItem(i) != zip::ok) state.SkipWithError("unzip of an item failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_InfoUnzip(benchmark::State& state) {
  MixedFolder& f = folder();
  const QString& archive = infoZipArchive(state);
  const QString root = f.dir.path() + QStringLiteral("/infozip-out");
  for (auto _ : state) {
    QDir(root).removeRecursively();
    QProcess unzip;
    // `-o` overwrites without asking; a prompt would leave the child waiting for an answer.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), root});
    if (!unzip.waitForFinished(-1) || unzip.exitCode() != 0) state.SkipWithError("unzip failed");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}

}  // namespace

// Wall time is used because the work of a child process doesn't show in this process's CPU time.
BENCHMARK(BM_ZipReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InfoUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InfoZip6)->Unit(benchmark::kMillisecond)->UseRealTime();
