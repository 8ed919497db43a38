/*
 * Times building and saving a list of 20,000 tab-separated lines, loading it again and reading two
 * fields of every line, and matching one file name against a pattern prepared beforehand. The two
 * list benchmarks fill their lines through the same helper but write to temporary folders of their
 * own, so neither depends on the other having run.
 */
#include "model/flow/AtlRegex.h"
#include "model/xml/CSave.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int entries = 20'000;

void fill(CSave& save) {
  // Asks for 4,000,000, which is 200 for each line; the longest line, the one for 19999, has 65
  // characters.
  save.reset(200 * entries);
  for (int i = 0; i < entries; ++i) {
    save.addLine("%i\t%s\t%llu\t%s", i, QStringLiteral("Job_%1_page.pdf").arg(i), 1'500'000ULL + i,
                 QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  }
}

void BM_CSaveBuildAndSave(benchmark::State& state) {
  QTemporaryDir dir;
  CSave save;
  for (auto _ : state) {
    fill(save);
    benchmark::DoNotOptimize(save.save(1, "%s/list.dat", dir.path()));
  }
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_CSaveBuildAndSave);

void BM_CSaveLoadAndRead(benchmark::State& state) {
  QTemporaryDir dir;
  CSave save;
  fill(save);
  save.save(0, "%s/list.dat", dir.path());
  for (auto _ : state) {
    save.load("%s/list.dat", dir.path());
    qint64 sum = 0;
    while (save.readLine()) sum += save.fieldInt(0) + save.field(1).size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_CSaveLoadAndRead);

void BM_AtlRegexTemplateMatch(benchmark::State& state) {
  const AtlRegex regex(u"^{\\z}_{\\w}_{\\d\\d\\d}\\.pdf$");
  const QString name = QStringLiteral("123456_Morgenavis_007.PDF");
  for (auto _ : state) benchmark::DoNotOptimize(regex.match(name));
}
BENCHMARK(BM_AtlRegexTemplateMatch);

}  // namespace
