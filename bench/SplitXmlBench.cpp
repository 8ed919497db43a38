// Split XML of one document into its parts: a document of
// VANDREL_BENCH_XML_MB megabytes (default 50) with the given number of
// parts, written to a scratch folder. Reports bytes per second and the
// peak resident memory of the process.
#include "convert/types/CreateXml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace {

// Generates an XML text of nearly equal orders, writes it to disk and has convertToXML split it,
// checking the number of results against the number of parts. Each part is filled with whole
// 64-byte lines until it reaches its share, so the text comes out slightly larger than asked: 50
// MB in 10,000 parts gives shares of 5,242 bytes and 82 lines, or 5,248 bytes, each. Throughput is
// therefore taken from the real size of the source.
QByteArray document(qint64 bytes, int parts) {
  const qint64 perPart = bytes / parts;
  QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orders xmlns:o=\"urn:orders\"><head>Week 50</head>\n";
  text.reserve(bytes + parts * 64);
  const QByteArray line = "<line sku=\"4711\" qty=\"3\">Coated paper 170 g, four colours</line>";
  for (int i = 0; i < parts; ++i) {
    text += "<o:order id=\"" + QByteArray::number(i) + "\">";
    for (qint64 size = 0; size < perPart; size += line.size()) text += line;
    text += "</o:order>\n";
  }
  return text + "</orders>\n";
}

void splitXml(benchmark::State& state) {
  bool ok = false;
  const qint64 mb = qEnvironmentVariableIntValue("VANDREL_BENCH_XML_MB", &ok);
  const int parts = int(state.range(0));
  QTemporaryDir dir;
  // An unset, unreadable, zero or negative setting falls back to 50.
  const QByteArray source = document((ok && mb > 0 ? mb : 50) << 20, parts);
  QFile file(dir.filePath(QStringLiteral("orders.xml")));
  file.open(QIODevice::WriteOnly);
  file.write(source);
  file.close();
  convert::CreateXmlJob job;
  job.sourcePath = file.fileName();
  job.fileName = QStringLiteral("orders.xml");
  job.destinationFolder = dir.filePath(QStringLiteral("out/"));
  job.xmlType = 1;
  job.elementName = QStringLiteral("order");
  QDir().mkpath(job.destinationFolder);
  for (auto _ : state) {
    if (convert::convertToXML(job).size() != parts) state.SkipWithError("wrong number of parts");
  }
  state.SetBytesProcessed(state.iterations() * source.size());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB. It is a peak of the whole process that never falls, so it
  // includes the source held here and any higher peak of an earlier run.
  state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
  state.counters["source_MB"] = double(source.size()) / (1 << 20);
}

BENCHMARK(splitXml)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
