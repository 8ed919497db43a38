// The monitor list with up to 100,000 files in work: building the rows (a
// view change, code 8), sorting them (a header click) and one refresh pass of
// timer 6, which must stay well below its 500 ms period; a sort while many
// rows are selected keeps the selection at linear cost.
#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorTableModel.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"

#include "BenchAction.h"

#include <QItemSelectionModel>

#include <benchmark/benchmark.h>

#include <unordered_map>

namespace {

// `count` files in work over 50 project codes, in several states.
struct FilesInWork {
  FlowModel model;
  ActiveFiles list;
  ActiveFilesLock lock = list.lock();
  std::unordered_map<FileId, File*> byId;  // as the workers hold their files

  explicit FilesInWork(int count) {
    FlowNode& flow = addFlowNode(model.root(), std::make_unique<FlowGroup>());
    FolderNode& folder = model.newFolder(QStringLiteral("/hot/in/"));
    addFlowNode(flow, folder);
    auto& node = static_cast<templateType&>(addFlowNode(folder, std::make_unique<templateType>()));
    addFlowNode(node, std::make_unique<BenchAction>()).name = QStringLiteral("Move to output");
    const int states[] = {fileReady, fileWaiting, fileConvertQueue, fileUploadQueue, fileRetryWait};
    for (int i = 0; i < count; ++i) {
      auto file = std::make_unique<File>();
      file->setFileTemplate(&node);
      file->name = QStringLiteral("job-%1.pdf").arg((i * 7919) % count, 6, 10, QLatin1Char('0'));
      file->folder = folder.name;
      file->projectCode = QStringLiteral("P%1").arg(i % 50);
      file->created = SystemTime{2026, 12, 1, std::uint16_t(i / 3600 % 24), 0, std::uint16_t(i / 60 % 60),
                                 std::uint16_t(i % 60), 0};
      file->setState(states[i % 5]);
      File& added = list.append(std::move(file));  // publishes the file's record
      byId.emplace(added.id(), &added);
    }
  }
  ~FilesInWork() { list.takeAll(); }

  void fill(gui::MonitorList& rows) const {
    // As a view is built: each row at the end, one sort after.
    for (const auto& file : list.records()) rows.insertFile(file->published(), int(rows.size()));
    rows.sort();
  }
};

void BM_MonitorFill(benchmark::State& state) {
  const FilesInWork work(int(state.range(0)));
  for (auto _ : state) {
    gui::MonitorList rows;
    rows.settings().grouping = state.range(1) != 0;
    work.fill(rows);
    benchmark::DoNotOptimize(rows.size());
  }
  state.counters["rows/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MonitorFill)->Args({10'000, 0})->Args({100'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);

void BM_MonitorHeaderSort(benchmark::State& state) {
  const FilesInWork work(int(state.range(0)));
  gui::MonitorList rows;
  work.fill(rows);
  for (auto _ : state) rows.headerClicked(3);  // file name, turning direction each time
  state.counters["rows/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MonitorHeaderSort)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A header click with every other row of the first `selected` selected:
// each selected row keeps its file through the sort.
void BM_MonitorSortKeepingSelection(benchmark::State& state) {
  const FilesInWork work(int(state.range(0)));
  gui::MonitorList rows;
  work.fill(rows);
  gui::MonitorTableModel table(rows, nullptr);
  QItemSelectionModel selection(&table);
  QItemSelection chosen;
  for (int row = 0; row < 2 * int(state.range(1)); row += 2) chosen.select(table.index(row, 0), table.index(row, 0));
  selection.select(chosen, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  for (auto _ : state) rows.headerClicked(3);
  state.counters["rows/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MonitorSortKeepingSelection)->Args({100'000, 10'000})->Unit(benchmark::kMillisecond);

// One pass of timer 6: the visible rows (40) refreshed from what their files
// published, then a re-sort when a state changed. Every pass changes the
// states of the visible files (each change publishes a record).
void BM_MonitorTimerPass(benchmark::State& state) {
  FilesInWork work(int(state.range(0)));
  gui::MonitorList rows;
  rows.settings().sortColumn = 2;
  work.fill(rows);
  int flip = 0;
  for (auto _ : state) {
    ++flip;
    for (std::size_t row = 0; row < 40; ++row) {
      File& file = *work.byId.at(rows.row(row).file->id());
      file.setState(flip % 2 ? fileConvertQueue : fileReady);
      rows.refreshFile(row, 0.0);
    }
    if (rows.resortPending()) rows.sort();
  }
}
BENCHMARK(BM_MonitorTimerPass)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
