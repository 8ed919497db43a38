// Whole-document work on PDFs from a hot folder (two files, split at "%%";
// one file stands for both): the pages of both merged into one file, the
// first written again encrypted as the Encrypt conversion writes it, and its
// first pages each written alone as the split action's own engine writes
// them. Failures are the PDF layer's errors and the CWException of the
// conversion and the split; no temporary file is left behind.
#include "FuzzSupport.h"

#include "actions/split/SplitEngines.h"
#include "app/CWException.h"
#include "convert/PdfTools.h"
#include "pdf/PdfError.h"
#include "pdf/PdfWriter.h"

#include <QDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Nothing but the outputs asked for is left behind (no temporary file).
void checkOnly(const QStringList& allowed) {
  const QDir folder(fuzzsupport::scratchFolder() + QStringLiteral("out"));
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
    if (!allowed.contains(name)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 2);
  const QString first = fuzzsupport::writeScratchFile(QStringLiteral("in/first.pdf"), parts.front());
  const QString second = fuzzsupport::writeScratchFile(QStringLiteral("in/second.pdf"), parts.back());
  QDir().mkpath(scratch + QStringLiteral("out"));
  const QString out = scratch + QStringLiteral("out/");
  const auto quiet = [](const QString&) {};

  try {
    pdf::mergeFiles({first, second}, out + QStringLiteral("merged.pdf"), quiet);
  } catch (const pdf::PdfError&) {
  }
  try {
    pdftools::encryptPDF(first, out + QStringLiteral("encrypted.pdf"), QStringLiteral("user"), QStringLiteral("owner"), 0);
  } catch (const CWException&) {
  }
  QStringList written = {QStringLiteral("merged.pdf"), QStringLiteral("encrypted.pdf")};
  const std::unique_ptr<actions::SplitEngine> split = actions::makeSplitEngine(0);
  int pages = 0;
  if (split->open(first, pages)) {
    for (int page = 1; page <= std::min(pages, 3); ++page) {
      const QString name = QStringLiteral("page%1.pdf").arg(page);
      written << name;
      try {
        split->writePage(page, out + name);
      } catch (const CWException&) {
      }
    }
    split->close();
  }
  checkOnly(written);
  return 0;
}
