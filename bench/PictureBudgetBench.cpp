// A burst of picture bombs beside good pictures, decoded and drawn on two
// threads that share the program's default picture budget, as the
// conversion and InDesign workers do: each bomb is a 40 KB one-bit PNG of
// 16384 x 16384 pixels (1 GiB as 32-bit pixels, within the pixel limit),
// each good picture a 4000 x 3000 JPEG of noise (VANDREL_BENCH_PICTURES of
// each, default 8). The counter peakRssMiB is the process's high-water mark
// (VmHWM) after the burst; refused counts the bombs the budget turned away.
#include "BenchSupport.h"

#include "convert/image/ImageDecoders.h"
#include "convert/image/ImageScaling.h"
#include "convert/image/JpegEncoder.h"
#include "convert/image/PixelBudget.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <atomic>
#include <thread>
#include <vector>

#include <zlib.h>

namespace {

QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), out.data());
  const QByteArray typed = QByteArray(type) + data;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
                        crc.data());
  return out + typed + crc;
}

QByteArray oneBitBomb() {
  constexpr int side = 16384;
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(side, header.data());
  qToBigEndian<quint32>(side, header.data() + 4);
  header[8] = 1;
  QByteArray row(1 + side / 8, char(0xFF));
  row[0] = 0;
  QByteArray raw;
  for (int y = 0; y < side; ++y) raw += row;
  uLongf size = compressBound(uLong(raw.size()));
  QByteArray packed(qsizetype(size), '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
            uLong(raw.size()), 9);
  packed.truncate(qsizetype(size));
  return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

QByteArray noiseJpeg() {
  image::RgbBitmap picture;
  picture.width = 4000;
  picture.height = 3000;
  picture.xDpi = picture.yDpi = 300;
  picture.pixels.resize(std::size_t(picture.width) * picture.height * 3);
  QRandomGenerator random(7);
  for (std::uint8_t& byte : picture.pixels) byte = std::uint8_t(random.generate());
  return image::encodeJpeg(picture, 90, nullptr);
}

long peakResidentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong() / 1024;
  }
  return 0;
}

void BM_PictureBombBurst(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_PICTURES", 8);
  const QByteArray bomb = oneBitBomb();
  const QByteArray good = noiseJpeg();
  image::PixelBudget budget(image::PixelBudget::defaultBytes);
  std::atomic<int> refused = 0;
  for (auto _ : state) {
    refused = 0;
    const auto worker = [&](int first) {
      for (int i = first; i < 2 * count; i += 2) {
        image::DecodeOptions options;
        options.budget = &budget;
        const image::DecodeResult result = image::decodeImage(i % 2 ? bomb : good, options);
        if (result.status != image::DecodeResult::decoded) {
          ++refused;
          continue;
        }
        const image::DecodedImage& picture = *result.image;
        benchmark::DoNotOptimize(
            image::drawScaled(picture.pixels, false, picture.width, picture.height, nullptr).pixels.data());
      }
    };
    std::thread other(worker, 0);
    worker(1);
    other.join();
  }
  state.counters["refused"] = double(refused.load());
  state.counters["peakRssMiB"] = double(peakResidentMiB());
}
BENCHMARK(BM_PictureBombBurst)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
