// The BMP checks of Compare image on two large 24-bit pictures (6000 x 4000
// pixels, 72 MB each; VANDREL_BENCH_BMP_ROWS changes the height): equal
// files (every pixel compared once) and a picture against itself shifted by
// one pixel (every pixel differs and is explained by the shift test, the
// slowest case without a finding). Bytes per second counts both files;
// peakGrowthKiB is what the comparison added to the process's peak resident
// memory: the two chunk buffers (10 MB each) whatever the height.
#include "convert/types/CBmpFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

constexpr int width = 6000;

int rows() {
  const int asked = qEnvironmentVariableIntValue("VANDREL_BENCH_BMP_ROWS");
  return asked > 2 ? asked : 4000;
}

// A noise picture, shifted right by `shift` pixels, written row by row.
void writePicture(const QString& path, int height, int shift) {
  const qsizetype stride = qsizetype(width) * 3;
  QByteArray header(54, '\0');
  header[0] = 'B', header[1] = 'M';
  qToLittleEndian<quint32>(quint32(stride * height + 54), header.data() + 2);
  qToLittleEndian<quint32>(54, header.data() + 10);
  qToLittleEndian<quint32>(40, header.data() + 14);
  qToLittleEndian<qint32>(width, header.data() + 18);
  qToLittleEndian<qint32>(height, header.data() + 22);
  qToLittleEndian<quint16>(1, header.data() + 26);
  qToLittleEndian<quint16>(24, header.data() + 28);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(header);
  QByteArray row(stride, Qt::Uninitialized);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      quint32 h = quint32(x - shift) * 73856093u ^ quint32(y) * 19349663u;
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      row[x * 3] = char(h), row[x * 3 + 1] = char(h >> 8), row[x * 3 + 2] = char(h >> 16);
    }
    file.write(row);
  }
}

struct Pictures {
  QTemporaryDir dir;
  QString plain = dir.filePath(QStringLiteral("plain.bmp"));
  QString same = dir.filePath(QStringLiteral("same.bmp"));
  QString shifted = dir.filePath(QStringLiteral("shifted.bmp"));
  Pictures() {
    writePicture(plain, rows(), 0);
    writePicture(same, rows(), 0);
    writePicture(shifted, rows(), 1);
  }
};

const Pictures& pictures() {
  static const Pictures p;
  return p;
}

// The process's peak resident memory (VmHWM) in KiB.
long peakResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return 0;
}

void compareWith(benchmark::State& state, const QString& other) {
  const Pictures& p = pictures();
  long growth = 0;
  for (auto _ : state) {
    const long before = peakResidentKiB();
    CBmpFile bmp;
    if (bmp.compare(p.plain, other, 6) != 1 || bmp.errorKind() != 0) state.SkipWithError("unexpected finding");
    growth = std::max(growth, peakResidentKiB() - before);
  }
  state.SetBytesProcessed(state.iterations() * 2 * QFile(p.plain).size());
  state.counters["peakGrowthKiB"] = double(growth);
}

void BM_BmpCompareEqual(benchmark::State& state) { compareWith(state, pictures().same); }
void BM_BmpCompareShiftedByAPixel(benchmark::State& state) { compareWith(state, pictures().shifted); }

}  // namespace

BENCHMARK(BM_BmpCompareEqual)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BmpCompareShiftedByAPixel)->Unit(benchmark::kMillisecond)->Iterations(3);
