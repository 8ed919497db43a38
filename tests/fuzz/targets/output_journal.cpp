// The output journal as the next start after a hard kill finds it, read and
// recovered against a destination folder holding a page and a staged page,
// and a temporary folder holding a source. "$S/" in the input stands for the
// scratch folder. The recovery runs only when every path the journal names
// lies below the scratch folder (it renames and removes files there, and the
// fuzzer's machine has other folders); otherwise the journal is only read.
#include "FuzzSupport.h"

#include "model/files/OutputJournal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool namesOnlyScratch(const QByteArray& content, const QString& scratch) {
  for (const QByteArray& token : content.split('\n').join(' ').split(' ')) {
    const QString path = QUrl::fromPercentEncoding(token);
    if (!path.contains(QLatin1Char('/'))) continue;
    if (!QDir::cleanPath(path).startsWith(scratch) || path.contains(QStringLiteral(".."))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  QByteArray input = fuzzsupport::bytes(data, size);
  input.replace("$S/", scratch.toUtf8());
  if (!namesOnlyScratch(input, scratch)) {
    if (OutputJournal::parsedEntries(input) > std::size_t(input.count('\n')) + 1) std::abort();
    return 0;
  }
  const QString journalPath = fuzzsupport::writeScratchFile(QStringLiteral("DB files/outputs.journal"), input);
  fuzzsupport::writeScratchFile(QStringLiteral("out/a.pdf"), "a");
  fuzzsupport::writeScratchFile(QStringLiteral("out/.b.pdf.vandrel-42-0123abcd.vdtmp"), "b");
  fuzzsupport::writeScratchFile(QStringLiteral("keep.pdf"), "keep");
  fuzzsupport::writeScratchFile(QStringLiteral("TEMP/20261217_1000/s.pdf.1"), "s");

  OutputJournal journal;
  journal.setFile(journalPath);
  const std::vector<OutputJournal::Finished> finished = journal.recover(scratch + QStringLiteral("TEMP/"));
  if (finished.size() > std::size_t(input.count('\n')) + 1) std::abort();
  // Recovery renames only staged files and removes only sources in the temporary folder.
  if (!QFile::exists(scratch + QStringLiteral("keep.pdf"))) std::abort();
  QDirIterator files(scratch, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.fileName().startsWith(scratch + QStringLiteral("DB files/"))) continue;
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray content = file.readAll();
    if (content != "a" && content != "b" && content != "keep" && content != "s") std::abort();
  }
  return 0;
}
