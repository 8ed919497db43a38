// The download journal as the next start finds it, read against a temporary
// folder holding a file in work ("a.pdf.1"), an old part ("b.pdf.2") and a
// file beside the temporary folder; "$S/" in the input stands for the
// scratch folder. Only the old part may go: the file in work and everything
// outside the temporary folder stay, whatever the records spell.
#include "FuzzSupport.h"

#include "engine/download/DownloadJournal.h"
#include "engine/upload/TransferJournal.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/time.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  QByteArray input = fuzzsupport::bytes(data, size);
  input.replace("$S/", scratch.toUtf8());
  const QString journalPath = fuzzsupport::writeScratchFile(QStringLiteral("DB files/download.journal"), input);
  const QString base = scratch + QStringLiteral("TEMP/");
  const QString inWork = fuzzsupport::writeScratchFile(QStringLiteral("TEMP/20261213_2200/a.pdf.1"), "a");
  const QString oldPart = fuzzsupport::writeScratchFile(QStringLiteral("TEMP/20261213_2200/b.pdf.2"), "b");
  const QString outside = fuzzsupport::writeScratchFile(QStringLiteral("outside.pdf"), "o");
  // Two days old: a part the journal may remove.
  const timeval old[2] = {{1, 0}, {1, 0}};
  for (const QString& file : {inWork, oldPart, outside}) ::utimes(QFile::encodeName(file).constData(), old);

  TransferJournal journal;
  const int removed = openDownloadJournal(journal, journalPath, base, [&](const QString& tempName) {
    return tempName == QDir::cleanPath(inWork);
  });
  if (removed < 0 || removed > 1) std::abort();
  if (!QFile::exists(inWork) || !QFile::exists(outside)) std::abort();
  if ((removed == 1) == QFile::exists(oldPart)) std::abort();
  journal.open({}, {});
  return 0;
}
