// The item-code list taking in items in the order a document lists them
// (not sorted): the XML to Quorvane action stores every new item, and
// itemCodes.dat is read back the same way. Linear growth per item means the
// list's insertion is logarithmic; a sorted vector moved every later entry.
#include "model/files/StoredItemCodes.h"
#include "model/flow/FlowItemCodeOwner.h"
#include "model/flow/FlowModel.h"

#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

void storeUnsortedItems(benchmark::State& state) {
  const int count = int(state.range(0));
  std::vector<QString> codes;
  codes.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) codes.push_back(QStringLiteral("ITEM%1").arg(i, 7, 10, QLatin1Char('0')));
  std::shuffle(codes.begin(), codes.end(), *QRandomGenerator::global());
  const QString project = QStringLiteral("P1");
  FlowModel model;
  FlowItemCodeOwner owner{model};
  for (auto _ : state) {
    storedItemCodesType list(storedItemCodesType::itemCodes, owner);
    for (const QString& code : codes) list.store(code, project, -1, 0, false);
    benchmark::DoNotOptimize(list.size());
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}
BENCHMARK(storeUnsortedItems)
    ->Arg(40'000)
    ->Arg(80'000)
    ->Arg(160'000)
    ->Arg(320'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity();

}  // namespace
