// md5 + CRC-32 in one pass next to OpenSSL's MD5 alone, over the same bytes
// in the chunks the hashing worker reads (64,000 bytes).
// VANDREL_BENCH_HASH_MB sets the amount per iteration (default 1024 MiB).
#include "app/cipher/Md5Crc.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <memory>

namespace {

constexpr qsizetype chunkSize = 64000;

qint64 hashBytes() {
  // Unset, non-numeric, zero or negative values fall back to 1024; the shift turns MiB into bytes,
  // so 1 becomes 1,048,576.
  bool ok = false;
  const qint64 mb = qEnvironmentVariableIntValue("VANDREL_BENCH_HASH_MB", &ok);
  return (ok && mb > 0 ? mb : 1024) << 20;
}

// Filled once, on the first call; the fixed seed gives both benchmarks the same bytes in every
// run.
const QByteArray& chunk() {
  static const QByteArray bytes = [] {
    QByteArray b(chunkSize, Qt::Uninitialized);
    QRandomGenerator generator(1);
    for (char& c : b) c = static_cast<char>(generator.generate());
    return b;
  }();
  return bytes;
}

void BM_Md5Crc(benchmark::State& state) {
  const qint64 total = hashBytes();
  for (auto _ : state) {
    Md5Crc hash;
    // Only whole chunks are hashed, so the last one may run past the total: 1 MiB takes 17 chunks,
    // 1,088,000 bytes.
    for (qint64 done = 0; done < total; done += chunkSize) hash.update(chunk());
    benchmark::DoNotOptimize(hash.final());
    benchmark::DoNotOptimize(hash.crc());
  }
  state.SetBytesProcessed(state.iterations() * (total + chunkSize - 1) / chunkSize * chunkSize);
}

// Feeds the same chunk the same number of times as BM_Md5Crc, so the two times can be compared
// directly.
void BM_OpenSslMd5(benchmark::State& state) {
  const qint64 total = hashBytes();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    // Resets the digest for each pass, which lets one context, freed by its unique_ptr, serve all
    // iterations.
    EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
    for (qint64 done = 0; done < total; done += chunkSize) {
      EVP_DigestUpdate(context.get(), chunk().constData(), chunkSize);
    }
    EVP_DigestFinal_ex(context.get(), digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * (total + chunkSize - 1) / chunkSize * chunkSize);
}

}  // namespace

// UseRealTime bases the byte rate on wall-clock time instead of CPU time.
BENCHMARK(BM_Md5Crc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSslMd5)->Unit(benchmark::kMillisecond)->UseRealTime();
