// Picking the next file of a state and the timer walk, which run on every
// worker wake, with up to 100,000 files in work; and what keeping the pick's
// order costs when a file changes state or moves to its next action.
#include "app/cipher/Md5Crc.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/NextActiveFile.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"

#include "BenchAction.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// A flow with one folder holding `templateCount` templates of
// `actionsPerTemplate` actions each, and `count` files spread over all the
// actions. With `mixed` the actions have priorities 0 to 6, else all 1.
struct Work {
  FlowModel model;
  ActiveFiles list;
  std::vector<templateType*> templates;
  ActiveFilesLock lock = list.lock();

  // Every `readyEvery`-th file is ready (state 0), the others wait (state 7).
  Work(int count, int readyEvery, int templateCount = 4, int actionsPerTemplate = 3, bool mixed = true) {
    auto flow = std::make_unique<FlowGroup>();
    FlowNode& flowNode = addFlowNode(model.root(), std::move(flow));
    FolderNode& folder = model.newFolder(QStringLiteral("/hot/in/"));
    addFlowNode(flowNode, folder);
    for (int t = 0; t < templateCount; ++t) {
      auto node = std::make_unique<templateType>();
      auto& added = static_cast<templateType&>(addFlowNode(folder, std::move(node)));
      for (int a = 0; a < actionsPerTemplate; ++a) {
        addFlowNode(added, std::make_unique<BenchAction>(mixed ? (t * actionsPerTemplate + a) % 7 : 1));
      }
      templates.push_back(&added);
    }
    for (int i = 0; i < count; ++i) {
      auto file = std::make_unique<File>();
      file->setFileTemplate(templates[std::size_t(i) % templates.size()]);
      file->setActionIndex((i / templateCount) % actionsPerTemplate);
      file->setState(i % readyEvery == 0 ? fileReady : fileWaiting);
      list.append(std::move(file));
    }
  }
  ~Work() { list.takeAll(); }
};

// The pick with all files in one state: one action of one priority, twelve
// actions of mixed priorities, and a thousand actions of mixed priorities.
void BM_PickAllReadyOnePriority(benchmark::State& state) {
  Work work(int(state.range(0)), 1, 1, 1, false);
  for (auto _ : state) benchmark::DoNotOptimize(nextActiveFile(work.list, fileReady, false));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PickAllReadyOnePriority)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity();

void BM_PickAllReadyMixedPriorities(benchmark::State& state) {
  Work work(int(state.range(0)), 1);
  for (auto _ : state) benchmark::DoNotOptimize(nextActiveFile(work.list, fileReady, false));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PickAllReadyMixedPriorities)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity();

void BM_PickAllReadyThousandActions(benchmark::State& state) {
  Work work(int(state.range(0)), 1, 250, 4);
  for (auto _ : state) benchmark::DoNotOptimize(nextActiveFile(work.list, fileReady, false));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PickAllReadyThousandActions)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity();

// 1% of the files ready (the usual picture), mixed priorities.
void BM_PickOnePercentReady(benchmark::State& state) {
  Work work(int(state.range(0)), 100);
  for (auto _ : state) benchmark::DoNotOptimize(nextActiveFile(work.list, fileReady, false));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PickOnePercentReady)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity();

// A file moving on to its next action and back: what keeping the pick's
// order costs each finished action.
void BM_MoveToNextAction(benchmark::State& state) {
  Work work(int(state.range(0)), 1);
  File& file = work.list.at(work.list.size() / 2);
  const int index = file.actionIndex();
  for (auto _ : state) {
    file.setActionIndex(index + 1);
    file.setActionIndex(index);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MoveToNextAction)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity();

void BM_TakeNextAndQueueAgain(benchmark::State& state) {
  Work work(int(state.range(0)), 100);
  for (auto _ : state) {
    File* file = nextActiveFile(work.list, fileReady, false);
    file->setState(fileProcessing);
    file->setState(fileWaiting);
    file->setState(fileReady);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TakeNextAndQueueAgain)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity();

// Every file waits on a timer; each wake walks the timer queue, and 100 files
// come due per walk.
void BM_TimerWalk(benchmark::State& state) {
  platform::ManualClock clock(0);
  platform::ScopedClock scoped(clock);
  const int count = int(state.range(0));
  Work work(count, count + 1);
  for (int i = 0; i < count; ++i) {
    File& file = work.list.at(std::size_t(i));
    file.setTimer(1'000'000 + std::uint64_t(i), true, waitTimed);
  }
  std::uint64_t now = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i) {
      File& file = work.list.at(std::size_t((now + std::uint64_t(i) * 997) % std::uint64_t(count)));
      file.setTimer(0, true, waitTimed);
      file.setState(fileWaiting);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(work.list.activateDueFiles(++now));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TimerWalk)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity();

void BM_TimerWalkNothingDue(benchmark::State& state) {
  platform::ManualClock clock(0);
  platform::ScopedClock scoped(clock);
  const int count = int(state.range(0));
  Work work(count, count + 1);
  for (int i = 0; i < count; ++i) work.list.at(std::size_t(i)).setTimer(1'000'000 + std::uint64_t(i), true, waitTimed);
  for (auto _ : state) benchmark::DoNotOptimize(work.list.activateDueFiles(10));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TimerWalkNothingDue)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity();

// What one file in work costs in memory, 100,000 files listed, each with the
// texts intake gives it: its name, the hot folder (one text for the folder's
// files), the temporary name (the dated temporary folder, one text, joined
// with the name numbered before its extension), the fail file (the
// template's fail folder joined with the name), the md5 of its content, and
// the package id (guid) of its package, which ten files share, as the texts
// of one package's files arrive one after the other. The second argument:
// 0 as in the service, where nothing reads what files publish for the
// window, 1 as in the desktop program, where each file publishes its
// record. Counter bytes_per_file: heap growth per file.
void BM_MemoryPerFileInWork(benchmark::State& state) {
  const int count = int(state.range(0));
  const std::shared_ptr<platform::GuiChannel> previous =
      platform::setGuiChannel(std::make_shared<platform::HeadlessGuiChannel>(state.range(1) != 0));
  for (auto _ : state) {
    {
      Work work(0, 1);
      const QString folder = QStringLiteral("/srv/hot/In/");
      const QString temp = QStringLiteral("/var/lib/vandrel/temp/20261214_1800/");
      const QString failFolder = QStringLiteral("/srv/hot/Fail/");
      const std::size_t before = ::mallinfo2().uordblks;
      for (int i = 0; i < count; ++i) {
        auto file = std::make_unique<File>();
        file->name = QStringLiteral("Job%1_cover.pdf").arg(i);
        file->folder = folder;
        file->tempName = temp + QStringLiteral("Job%1_cover.%2.pdf").arg(i).arg(i % 65536);
        file->failFile = (failFolder + file->name).left(499);
        file->hash = md5OfBytes(QByteArray::number(i));
        file->guid = QStringLiteral("6f0c6b8e-0f62-4f6e-9a43-%1").arg(i / 10, 12, 10, QLatin1Char('0'));
        file->setFileTemplate(work.templates[std::size_t(i) % work.templates.size()]);
        file->setState(fileWaiting);
        work.list.append(std::move(file));
      }
      const std::size_t after = ::mallinfo2().uordblks;
      state.counters["bytes_per_file"] = double(after - before) / count;
      state.counters["sizeof_File"] = double(sizeof(File));
    }
  }
  platform::setGuiChannel(previous);
}
BENCHMARK(BM_MemoryPerFileInWork)->Args({100'000, 0})->Args({100'000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
