// The CMYK equivalence's scan of a large PDF (500 MB by default,
// VANDREL_BENCH_CMYK_MB to change it): spot-colour definitions at both ends
// of a file whose bulk is one image-like stream. Bytes per second is the
// scan's speed; rssGrowthKiB the resident memory the scan added, which stays
// near zero when memory is flat in the file's size. The rewrite (a streaming
// copy with the definitions replaced) is measured beside it.
#include "convert/types/CmykSeparations.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// An unset, unreadable, zero or negative setting gives 500.
qint64 fileMegabytes() {
  const int asked = qEnvironmentVariableIntValue("VANDREL_BENCH_CMYK_MB");
  return asked > 0 ? asked : 500;
}

struct LargePdf {
  QTemporaryDir dir;
  // Initialised from dir, so dir has to stay declared above it.
  QString path = dir.filePath(QStringLiteral("large.pdf"));
  qint64 size = 0;

  LargePdf() {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QList<qint64> offsets;
    // Notes the offset before writing, so the list's new length is the object's number: the first
    // call writes object 1. The calls must therefore stay in the order that the references in the
    // bodies expect.
    const auto object = [&](const QByteArray& body) {
      offsets << file.pos();
      file.write(QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n");
    };
    file.write("%PDF-1.4\n");
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /ColorSpace << /CS0 4 0 R /CS1 5 0 R >> "
           "/XObject << /Im0 7 0 R >> >> >>");
    object("[/Separation /Spot#20A /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.95 1 0] /N 1 >>]");
    object("[/DeviceN [/Cyan /SpotB] /DeviceCMYK 6 0 R]");
    object("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length 19 >>\nstream\n{ pop pop 0 0 0 1 }\nendstream");
    const qint64 dataSize = fileMegabytes() << 20;
    // Object 7 is written by hand so that its stream can go out block by block instead of as one
    // huge body. Its offset still has to be noted here, or the next object would also be numbered
    // 7.
    offsets << file.pos();
    file.write("7 0 obj\n<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace 4 0 R "
               "/Length " + QByteArray::number(dataSize) + " >>\nstream\n");
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    // The data size is a whole number of MiB, so full blocks add up to exactly the stated /Length.
    for (qint64 done = 0; done < dataSize; done += block.size()) file.write(block);
    file.write("\nendstream\nendobj\n");
    // This becomes object 8, which no other object refers to; it is found only by reading on past
    // the image stream.
    object("[/Separation /Spot#20B /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>]");
    const qint64 xref = file.pos();
    // Entry 0 heads the free list, so 8 objects give a count of 9. Each entry must be exactly 20
    // bytes, which is why a space stands before its newline.
    file.write("xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (const qint64 offset : offsets) file.write(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
    file.write("trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               QByteArray::number(xref) + "\n%%EOF\n");
    size = file.size();
  }
};

const LargePdf& input() {
  static const LargePdf pdf;
  return pdf;
}

long residentKiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const auto fields = statm.readAll().split(' ');
  // The second field counts resident pages: with 4096-byte pages, 256 of them give 1024 KiB.
  return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void BM_CmykScan(benchmark::State& state) {
  const LargePdf& pdf = input();
  long growth = 0;
  for (auto _ : state) {
    const long before = residentKiB();
    convert::CSeparations separations;
    separations.load(pdf.path);
    // Two Separation arrays and one DeviceN array make 3.
    if (separations.entries().size() != 3) state.SkipWithError("the definitions were not all found");
    // The loaded separations are still alive here, so the memory they hold counts. Starting from
    // 0, the maximum ignores rounds in which the resident size shrank.
    growth = std::max(growth, residentKiB() - before);
  }
  state.SetBytesProcessed(state.iterations() * pdf.size);
  state.counters["rssGrowthKiB"] = double(growth);
}
BENCHMARK(BM_CmykScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CmykRewrite(benchmark::State& state) {
  const LargePdf& pdf = input();
  convert::CSeparations separations;
  separations.load(pdf.path);
  // Changing one definition gives the save something to replace; loading and changing stay outside
  // the timed loop.
  separations.entries().front()->copyFrom(*separations.entries().back());
  const QString target = pdf.dir.filePath(QStringLiteral("rewritten.pdf"));
  for (auto _ : state) separations.save(target);
  state.SetBytesProcessed(state.iterations() * pdf.size);
  QFile::remove(target);
}
BENCHMARK(BM_CmykRewrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
