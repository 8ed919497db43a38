// A mailbox's journal (mailids-*.txt) as the fetch worker finds it after a
// kill: read, recovered and cut to the ids a server lists. "$S/" in the input
// stands for the scratch folder, which holds the mailbox's hot folder
// ("hot/"), its attachments folder ("attachments/", with a mail's subfolder
// "mail/") and a folder of someone else ("outside/", with a file and a
// temporary file of the safe writer's form). Nothing outside the mailbox's
// folders may change.
#include "FuzzSupport.h"

#include "io/AsideFile.h"
#include "mail/FetchJournal.h"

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
  const QString hot = scratch + QStringLiteral("hot");
  const QString attachments = scratch + QStringLiteral("attachments");
  const QString outside = scratch + QStringLiteral("outside");
  for (const QString& folder : {hot, attachments + QStringLiteral("/mail"), outside + QStringLiteral("/empty")}) {
    QDir().mkpath(folder);
  }
  const QString aside = io::asideNameStart(QStringLiteral("a.pdf")) + QStringLiteral("0123abcd.vdtmp");
  fuzzsupport::writeScratchFile(QStringLiteral("outside/keep.txt"), "keep");
  fuzzsupport::writeScratchFile(QStringLiteral("outside/") + aside, "keep");
  fuzzsupport::writeScratchFile(QStringLiteral("hot/") + aside, "mail");

  const QString journalFolder = scratch + QStringLiteral("program");
  QDir().mkpath(journalFolder);
  const QStringList own{hot, attachments};
  {
    const FetchJournal empty(journalFolder, QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, own);
    QFile file(empty.path());
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) std::abort();
  }
  FetchJournal journal(journalFolder, QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, own);
  journal.recover();
  journal.keepOnly({QStringLiteral("id-1"), QStringLiteral("id-2")});
  journal.isHandled(QStringLiteral("id-1"));
  journal.logged(QStringLiteral("id-2"));

  // Someone else's folder: its files stay as they were, nothing new appears.
  if (!QDir(outside + QStringLiteral("/empty")).exists()) std::abort();
  QDirIterator files(outside, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  int count = 0;
  while (files.hasNext()) {
    QFile file(files.next());
    ++count;
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != "keep") std::abort();
  }
  if (count != 2) std::abort();
  // The mailbox's folders hold only the mail's file (under its temporary name or its own).
  QDirIterator mine(scratch, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (mine.hasNext()) {
    const QString path = mine.next();
    if (path.startsWith(outside) || path.startsWith(journalFolder)) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != "mail") std::abort();
  }
  return 0;
}
