// A mailbox's journal cut to the ids its server lists (at every session's
// start): 30,000 ids handled, the server listing all but one.
#include "mail/FetchJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void keepOnlyListedIds(benchmark::State& state) {
  const int count = int(state.range(0));
  QTemporaryDir folder;
  QByteArray text;
  QStringList listed;
  for (int i = 0; i < count; ++i) {
    const QByteArray id = "id-" + QByteArray::number(i);
    // Gives lines such as "handled id-0 Order anna%40example.com", which differ only in the id.
    text += "handled " + id + " Order anna%40example.com\n";
    listed << QString::fromLatin1(id);
  }
  // With 30,000 ids the listing lacks just id-29999, so keepOnly has a single entry to cut.
  listed.removeLast();
  const QString hot = folder.filePath(QStringLiteral("hot"));
  QDir().mkpath(hot);
  for (auto _ : state) {
    // Writing and loading the journal stay off the clock; the time is that of keepOnly alone.
    state.PauseTiming();
    QString path;
    {
      // Built only to learn the journal's path, and gone before the file is written; the same
      // arguments below lead to the same file.
      const FetchJournal empty(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot});
      path = empty.path();
    }
    QFile file(path);
    // WriteOnly truncates, so each iteration starts from the full text again.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) state.SkipWithError("cannot write the journal");
    file.close();
    FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot});
    state.ResumeTiming();
    journal.keepOnly(listed);
  }
}
BENCHMARK(keepOnlyListedIds)->Arg(30'000)->Unit(benchmark::kMillisecond);

}  // namespace
