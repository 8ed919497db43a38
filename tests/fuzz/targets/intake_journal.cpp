// The intake journal as the next start after a hard kill finds it: the old
// journal and the journal (two parts split at "%%"), read, then recovered
// against a temporary folder holding two files, one of them in work. "$S/"
// in the input stands for the scratch folder. The recovery runs only when
// every source the journal names lies below the scratch folder: it moves
// files into the folders the journal names, and the fuzzer's machine has
// other folders.
#include "FuzzSupport.h"

#include "engine/intake/IntakeJournal.h"
#include "engine/intake/TempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  QByteArray input = fuzzsupport::bytes(data, size);
  input.replace("$S/", scratch.toUtf8());
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(input, 2);
  const QString db = scratch + QStringLiteral("DB files/");
  const QString temp = scratch + QStringLiteral("TEMP/20261213_2200/");
  QDir().mkpath(scratch + QStringLiteral("hot"));
  fuzzsupport::writeScratchFile(QStringLiteral("DB files/intake.journal.old"), parts.front());
  if (parts.size() > 1) fuzzsupport::writeScratchFile(QStringLiteral("DB files/intake.journal"), parts.back());
  fuzzsupport::writeScratchFile(QStringLiteral("TEMP/20261213_2200/a.pdf.1"), "a");
  fuzzsupport::writeScratchFile(QStringLiteral("TEMP/20261213_2200/b.pdf.2"), "b");

  intake::TempFolder names;
  names.setBase(scratch + QStringLiteral("TEMP/"));
  intake::IntakeJournal journal(names);
  journal.setFolder(db);
  const std::vector<intake::IntakeJournal::Entry> entries = journal.entries();
  for (const intake::IntakeJournal::Entry& entry : entries) {
    const QString source = QDir::cleanPath(entry.source);
    if (!source.startsWith(scratch) || entry.source.contains(QStringLiteral(".."))) {
      journal.setFolder({});
      return 0;
    }
  }
  const int putBack = journal.recover([&](const QString& tempName) { return tempName == temp + QStringLiteral("b.pdf.2"); });
  if (putBack < 0 || std::size_t(putBack) > entries.size()) std::abort();
  // The file in work stays where its record expects it, and only the other
  // temporary file can have gone back.
  if (!QFile::exists(temp + QStringLiteral("b.pdf.2"))) std::abort();
  QDirIterator files(scratch, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.fileName().startsWith(db) || file.fileName() == temp + QStringLiteral("b.pdf.2")) continue;
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != "a") std::abort();
  }
  journal.setFolder({});
  return 0;
}
