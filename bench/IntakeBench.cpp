// The road of many small files: dropped at once into a hot folder, taken in by
// the folder monitor (change notices plus the periodic scan) and moved into
// the target folder by the move action (a small stand-in loop plays the
// action worker). Also the pickup latency of one file dropped into an idle
// folder: the time until it is a file in work.
//   VANDREL_BENCH_INTAKE_FILES  files dropped at once (default 2000; the figure is 10000)
//   VANDREL_BENCH_INTAKE_KB     size of each file in KB (default 10)
//   VANDREL_BENCH_INTAKE_DROPS  single drops for the latency median (default 15)
// Counters: files_per_s (drop to all in the target), median_pickup_ms.
// BM_mvManyFiles moves the same number of files with one `mv` in the same run
// (the baseline of the many-files road); BM_IntakePickupCheckchange is the
// pickup of one file from a folder with `checkchange` 1: over_due_ms is the
// time beyond the second the file must stay unchanged.
#include "BenchSupport.h"
#include "actions/MoveCopyFolder.h"
#include "engine/CVandrelThread.h"
#include "engine/intake/CMonitorFolders.h"
#include "engine/intake/IntakeServices.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/NextActiveFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

class BenchMoveAction : public ActionNodeBase {
 public:
  explicit BenchMoveAction(FolderNode* destination) { links.destination = destination; }
  int kind() const override { return actionMoveCopyFolder; }
  int capabilities() const override { return capabilityDestination; }
  bool copies() const override { return false; }
  bool waitsForStatusBeforeMove() const override { return false; }
  ActionFolderLinks folderLinks() const override { return links; }
  void replaceFolder(const FolderNode&, FolderNode&) override {}
  NodeCopy duplicate(FlowModel&, const DuplicateOptions&) const override { return {}; }
  void writeElement(QString&) const override {}
  ActionFolderLinks links;
};

struct Road {
  QTemporaryDir dir;
  QString hot, target, staging, temp;
  FlowModel model;
  std::shared_ptr<intake::IntakeServices> intake = std::make_shared<intake::IntakeServices>();
  FolderNode* hotFolder = nullptr;
  BenchMoveAction* action = nullptr;
  std::shared_ptr<CMonitorFolders> monitor;
  std::atomic<bool> runnerGo{true};
  std::atomic<int> delivered{0};
  std::thread runner;

  // `checkchange`: seconds a file must stay unchanged in the hot folder.
  explicit Road(int checkchange = 0) {
    hot = dir.path() + QStringLiteral("/hot/");
    target = dir.path() + QStringLiteral("/target/");
    staging = dir.path() + QStringLiteral("/staging/");
    temp = dir.path() + QStringLiteral("/temp/");
    for (const QString& p : {hot, target, staging, temp}) QDir().mkpath(p);
    intake->tempFolder.setBase(temp);
    auto& flow = addFlowNode(model.root(), std::make_unique<FlowGroup>());
    hotFolder = &model.newFolder(hot);
    hotFolder->settings.checkchange = checkchange;
    FolderNode& targetFolder = model.newFolder(target);
    addFlowNode(flow, *hotFolder);
    addFlowNode(flow, targetFolder);
    auto def = std::make_unique<filenameTemplateType>();
    def->settings.name = QStringLiteral("PDF");
    filenameTemplateType& definition = model.appendFilenameTemplate(std::move(def));
    definition.compile();
    auto node = std::make_unique<templateType>();
    node->filenameTemplate = &definition;
    auto& templateNode = addFlowNode(*hotFolder, std::move(node), &definition.settings.name);
    action = &static_cast<BenchMoveAction&>(addFlowNode(templateNode, std::make_unique<BenchMoveAction>(&targetFolder)));

    model.runState().processingRunning = true;
    model.runState().processingAllowed = true;
    monitor = std::make_shared<CMonitorFolders>(intake, model.sharedRunState());
    FolderNode* folder = hotFolder;
    monitor->setFolderSource([folder] { return std::vector<FolderNode*>{folder}; });
    monitor->start();
    runner = std::thread([this] { runActions(); });
  }

  ~Road() {
    runnerGo = false;
    runner.join();
    monitor->stop(true);
    model.runState().processingRunning = false;
    auto lock = model.activeFiles().lock();
    auto rest = model.activeFiles().takeAll();
    lock.unlock();
  }

  // Stands in for the action worker: runs the move of every ready file.
  void runActions() {
    const actions::MoveCopyFolderSettings settings;
    while (runnerGo) {
      File* file = nullptr;
      {
        // The worker's own pick: listing every ready file for each pick made
        // the stand-in, not the road, the cost with thousands waiting.
        auto lock = model.activeFiles().lock();
        file = nextActiveFile(model.activeFiles(), fileReady, false);
        if (file) file->setState(fileProcessing);
      }
      if (!file) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      actions::moveCopyFolderAction(*action, settings, *file);
      std::unique_ptr<File> done;
      {
        auto lock = model.activeFiles().lock();
        done = model.activeFiles().take(*file);
      }
      ++delivered;
    }
  }

  void stage(const QString& name, const QByteArray& data) {
    QFile out(staging + name);
    out.open(QIODevice::WriteOnly);
    out.write(data);
  }
  void drop(const QString& name) { QFile::rename(staging + name, hot + name); }
};

void BM_IntakeManyFilesToTarget(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_INTAKE_FILES", 2000);
  const QByteArray data(benchSetting("VANDREL_BENCH_INTAKE_KB", 10) * 1024, 'v');
  for (auto _ : state) {
    Road road;
    for (int i = 0; i < count; ++i) road.stage(QStringLiteral("f%1.pdf").arg(i), data);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) road.drop(QStringLiteral("f%1.pdf").arg(i));
    const auto deadline = start + std::chrono::minutes(10);
    while (road.delivered.load() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["files"] = road.delivered.load();
    state.counters["in_target"] = double(QDir(road.target).entryList(QDir::Files).size());
    state.counters["files_per_s"] = road.delivered.load() / seconds;
  }
}
BENCHMARK(BM_IntakeManyFilesToTarget)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_mvManyFiles(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_INTAKE_FILES", 2000);
  const QByteArray data(benchSetting("VANDREL_BENCH_INTAKE_KB", 10) * 1024, 'v');
  for (auto _ : state) {
    QTemporaryDir dir;
    const QString staging = dir.path() + QStringLiteral("/staging/");
    const QString target = dir.path() + QStringLiteral("/target");
    QDir().mkpath(staging);
    QDir().mkpath(target);
    QStringList arguments;
    for (int i = 0; i < count; ++i) {
      QFile out(staging + QStringLiteral("f%1.pdf").arg(i));
      out.open(QIODevice::WriteOnly);
      out.write(data);
      arguments << out.fileName();
    }
    arguments << target;
    const auto start = std::chrono::steady_clock::now();
    if (QProcess::execute(QStringLiteral("mv"), arguments) != 0) state.SkipWithError("mv failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["files_per_s"] = count / seconds;
  }
}
BENCHMARK(BM_mvManyFiles)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Median time from the drop of one file into an idle folder until it is in work.
std::vector<double> pickupLatencies(Road& road, int drops, const QByteArray& data) {
  std::vector<double> latencies;
  for (int i = 0; i < drops; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // idle folder
    const int before = road.delivered.load();
    road.stage(QStringLiteral("one%1.pdf").arg(i), data);
    const auto start = std::chrono::steady_clock::now();
    road.drop(QStringLiteral("one%1.pdf").arg(i));
    // Picked up = in work (or already delivered).
    for (;;) {
      bool inWork = road.delivered.load() > before;
      if (!inWork) {
        auto lock = road.model.activeFiles().lock();
        inWork = !road.model.activeFiles().empty();
      }
      if (inWork || std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(latencies.begin(), latencies.end());
  return latencies;
}

void BM_IntakePickupCheckchange(benchmark::State& state) {
  const int drops = benchSetting("VANDREL_BENCH_INTAKE_DROPS", 15);
  const QByteArray data(benchSetting("VANDREL_BENCH_INTAKE_KB", 10) * 1024, 'c');
  for (auto _ : state) {
    Road road(1);
    const std::vector<double> latencies = pickupLatencies(road, drops, data);
    const double median = latencies[latencies.size() / 2];
    state.SetIterationTime(median / 1000.0);
    state.counters["median_pickup_ms"] = median;
    state.counters["over_due_ms"] = median - 1000.0;
    state.counters["max_pickup_ms"] = latencies.back();
  }
}
BENCHMARK(BM_IntakePickupCheckchange)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IntakePickupLatency(benchmark::State& state) {
  const int drops = benchSetting("VANDREL_BENCH_INTAKE_DROPS", 15);
  const QByteArray data(benchSetting("VANDREL_BENCH_INTAKE_KB", 10) * 1024, 'l');
  for (auto _ : state) {
    Road road;
    const std::vector<double> latencies = pickupLatencies(road, drops, data);
    const double median = latencies[latencies.size() / 2];
    state.SetIterationTime(median / 1000.0);
    state.counters["median_pickup_ms"] = median;
    state.counters["max_pickup_ms"] = latencies.back();
  }
}
BENCHMARK(BM_IntakePickupLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
