// The kernel's floor of the move road: the system calls the road makes for
// each file, on the road's two threads, and nothing else (no listing, no
// change notices, no records, no locks of the model). A third thread drops
// the files into the hot folder by rename, as the service benchmark does;
// the clock runs from the first drop until the last file is in the target.
//   intake: open with a read lease, the journal's line, the trace's line,
//           the rename into the temporary folder (never replacing), the
//           check of the new name, close
//   worker: the trace's line, the rename into the target (never replacing),
//           the check of the new name
// BM_MoveRoadFloorCalls makes them one call at a time; BM_MoveRoadFloorRing
// submits each thread's calls after the lease as one linked io_uring chain
// and waits for it (the open and the lease stay calls: a ring takes no
// lease).
//   VANDREL_BENCH_INTAKE_FILES, VANDREL_BENCH_INTAKE_KB: as for BM_mvManyFiles
//   (the same files, so that the three compare in one run)
// Counters: files_per_s, files (in the target at the end), user_ms and sys_ms
// (processor time of the whole process over the run, the ring's kernel
// workers included: they are threads of the process).
#include "BenchSupport.h"
#include "platform/UniqueFd.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <liburing.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::UniqueFd;

struct FloorNames {
  std::string staged, hot, temp, target;
};

// One io_uring instance, used by one thread.
class FloorRing {
 public:
  FloorRing() {
    const int result = io_uring_queue_init(8, &ring_, 0);
    if (result < 0) throw std::system_error(-result, std::generic_category(), "io_uring_queue_init");
  }
  ~FloorRing() { io_uring_queue_exit(&ring_); }
  FloorRing(const FloorRing&) = delete;
  FloorRing& operator=(const FloorRing&) = delete;

  // The next entry of the chain, linked to the one before it. Once a
  // submission failed the ring is not used again (its queue may hold entries
  // whose buffers are gone): chains then go into a spare entry and are
  // reported as not run.
  io_uring_sqe* add() {
    if (last_) last_->flags |= IOSQE_IO_LINK;
    last_ = broken_ ? nullptr : io_uring_get_sqe(&ring_);
    if (!last_) {
      broken_ = true;
      last_ = &spare_;
    }
    io_uring_sqe_set_data64(last_, count_++);
    return last_;
  }

  // Submits the chain and waits for all of it; results[k] is the k-th entry's
  // (-ECANCELED for an entry that did not run).
  void run(int* results) {
    const unsigned count = std::exchange(count_, 0u);
    last_ = nullptr;
    std::fill_n(results, count, -ECANCELED);
    if (broken_) return;
    const int submitted = io_uring_submit_and_wait(&ring_, count);
    broken_ = submitted != int(count);
    for (int done = 0; done < submitted;) {
      io_uring_cqe* cqe = nullptr;
      const int error = io_uring_wait_cqe(&ring_, &cqe);
      if (error == -EINTR) continue;
      if (error < 0) {
        broken_ = true;
        return;
      }
      results[io_uring_cqe_get_data64(cqe)] = cqe->res;
      io_uring_cqe_seen(&ring_, cqe);
      ++done;
    }
  }

 private:
  io_uring ring_{};
  io_uring_sqe* last_ = nullptr;
  unsigned count_ = 0;
  io_uring_sqe spare_{};
  bool broken_ = false;
};

class FloorRoad {
 public:
  FloorRoad(int count, int kilobytes) {
    const std::string base = dir_.path().toStdString();
    for (const char* folder : {"/staging", "/hot", "/temp", "/target"}) std::filesystem::create_directory(base + folder);
    journal_ = openLog(base + "/journal.log");
    trace_ = openLog(base + "/trace.log");
    const std::string content(size_t(kilobytes) * 1024, 'v');
    names_.reserve(count);
    for (int i = 0; i < count; ++i) {
      std::string name = std::to_string(i);
      name.insert(name.begin(), 'f');
      names_.push_back({base + "/staging/" + name + ".pdf", base + "/hot/" + name + ".pdf",
                        base + "/temp/" + name + ".1.pdf", base + "/target/" + name + ".pdf"});
      UniqueFd out(::open(names_.back().staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      if (!out.valid() || ::write(out.get(), content.data(), content.size()) != ssize_t(content.size())) {
        throw std::system_error(errno, std::generic_category(), names_.back().staged);
      }
    }
    target_ = base + "/target";
  }

  // Runs the three threads until the last file is in the target; returns the seconds taken.
  template <class Intake, class Deliver>
  double run(Intake intake, Deliver deliver) {
    const Usage before = usage();
    const auto start = std::chrono::steady_clock::now();
    {
      std::jthread dropper([this] {
        for (int i = 0; i < int(names_.size()); ++i) {
          if (::rename(names_[i].staged.c_str(), names_[i].hot.c_str()) != 0) ++failed_;
          publish(dropped_, i);
        }
      });
      std::jthread taker([&] {
        for (int i = 0; i < int(names_.size()); ++i) {
          waitBeyond(dropped_, i);
          intake(names_[i]);
          publish(takenIn_, i);
        }
      });
      for (int i = 0; i < int(names_.size()); ++i) {
        waitBeyond(takenIn_, i);
        deliver(names_[i]);
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage after = usage();
    userMs_ = after.userMs - before.userMs;
    sysMs_ = after.sysMs - before.sysMs;
    return seconds;
  }
  double userMs() const { return userMs_; }
  double sysMs() const { return sysMs_; }

  int journal() const { return journal_.get(); }
  int trace() const { return trace_.get(); }
  void fail() { ++failed_; }
  int failed() const { return failed_; }
  int inTarget() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(target_)) ++count;
    return count;
  }

 private:
  struct Usage {
    double userMs, sysMs;
  };
  static Usage usage() {
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    const auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    return {ms(self.ru_utime), ms(self.ru_stime)};
  }
  static UniqueFd openLog(const std::string& path) {
    UniqueFd log(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!log.valid()) throw std::system_error(errno, std::generic_category(), path);
    return log;
  }
  // Hands file `index` on; a wake costs a call only when the other thread sleeps.
  static void publish(std::atomic<int>& counter, int index) {
    counter.store(index + 1, std::memory_order_release);
    counter.notify_one();
  }
  static void waitBeyond(const std::atomic<int>& counter, int index) {
    for (int seen = counter.load(std::memory_order_acquire); seen <= index; seen = counter.load(std::memory_order_acquire)) {
      counter.wait(seen, std::memory_order_acquire);
    }
  }

  QTemporaryDir dir_;
  std::string target_;
  UniqueFd journal_, trace_;
  std::vector<FloorNames> names_;
  std::atomic<int> dropped_{0}, takenIn_{0}, failed_{0};
  double userMs_ = 0, sysMs_ = 0;
};

struct FloorLine {
  char text[512];
  int size;
  FloorLine(const char* what, const std::string& from, const std::string& to)
      : size(std::min(std::snprintf(text, sizeof text, "%s %s -> %s\n", what, from.c_str(), to.c_str()),
                      int(sizeof text) - 1)) {}
};

// The lease: no writer has the file open, and none can open it unseen until it is closed.
UniqueFd floorOpenLeased(FloorRoad& road, const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid() || ::fcntl(file.get(), F_SETLEASE, F_RDLCK) != 0) road.fail();
  return file;
}

// The files staged for one run; null (and the benchmark skipped) when they cannot be.
std::unique_ptr<FloorRoad> floorStage(benchmark::State& state, int count) {
  try {
    return std::make_unique<FloorRoad>(count, benchSetting("VANDREL_BENCH_INTAKE_KB", 10));
  } catch (const std::system_error& error) {
    state.SkipWithError((std::string("cannot stage the files: ") + error.what()).c_str());
    return nullptr;
  }
}

void floorReport(benchmark::State& state, const FloorRoad& road, int count, double seconds) {
  state.SetIterationTime(seconds);
  state.counters["files"] = road.inTarget();
  state.counters["files_per_s"] = count / seconds;
  state.counters["user_ms"] = road.userMs();
  state.counters["sys_ms"] = road.sysMs();
  if (road.failed() > 0) state.SkipWithError((std::to_string(road.failed()) + " steps of the road failed (a call returned an error)").c_str());
}

void BM_MoveRoadFloorCalls(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_INTAKE_FILES", 2000);
  for (auto _ : state) {
    const std::unique_ptr<FloorRoad> staged = floorStage(state, count);
    if (!staged) return;
    FloorRoad& road = *staged;
    const double seconds = road.run(
        [&](const FloorNames& file) {
          UniqueFd leased = floorOpenLeased(road, file.hot);
          const FloorLine line("RENAME", file.hot, file.temp);
          struct stat status {};
          if (::write(road.journal(), line.text, line.size) != line.size ||
              ::write(road.trace(), line.text, line.size) != line.size ||
              ::renameat2(AT_FDCWD, file.hot.c_str(), AT_FDCWD, file.temp.c_str(), RENAME_NOREPLACE) != 0 ||
              ::fstatat(AT_FDCWD, file.temp.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !leased.close()) {
            road.fail();
          }
        },
        [&](const FloorNames& file) {
          const FloorLine line("DELIVER", file.temp, file.target);
          struct stat status {};
          if (::write(road.trace(), line.text, line.size) != line.size ||
              ::renameat2(AT_FDCWD, file.temp.c_str(), AT_FDCWD, file.target.c_str(), RENAME_NOREPLACE) != 0 ||
              ::fstatat(AT_FDCWD, file.target.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            road.fail();
          }
        });
    floorReport(state, road, count, seconds);
  }
}
BENCHMARK(BM_MoveRoadFloorCalls)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MoveRoadFloorRing(benchmark::State& state) {
  const int count = benchSetting("VANDREL_BENCH_INTAKE_FILES", 2000);
  for (auto _ : state) {
    const std::unique_ptr<FloorRoad> staged = floorStage(state, count);
    if (!staged) return;
    FloorRoad& road = *staged;
    std::optional<FloorRing> intakeRing, workerRing;
    try {
      intakeRing.emplace();
      workerRing.emplace();
    } catch (const std::system_error& error) {
      state.SkipWithError((std::string("no io_uring here: ") + error.what()).c_str());
      return;
    }
    const double seconds = road.run(
        [&](const FloorNames& file) {
          UniqueFd leased = floorOpenLeased(road, file.hot);
          const FloorLine line("RENAME", file.hot, file.temp);
          struct statx status {};
          io_uring_prep_write(intakeRing->add(), road.journal(), line.text, line.size, -1);
          io_uring_prep_write(intakeRing->add(), road.trace(), line.text, line.size, -1);
          io_uring_prep_renameat(intakeRing->add(), AT_FDCWD, file.hot.c_str(), AT_FDCWD, file.temp.c_str(),
                                 RENAME_NOREPLACE);
          io_uring_prep_statx(intakeRing->add(), AT_FDCWD, file.temp.c_str(), AT_SYMLINK_NOFOLLOW,
                              STATX_BASIC_STATS, &status);
          io_uring_prep_close(intakeRing->add(), leased.get());
          int results[5];
          intakeRing->run(results);
          // A chain broken before its close leaves the descriptor to its owner.
          if (results[4] != -ECANCELED) leased.release();
          if (results[0] != line.size || results[1] != line.size || results[2] != 0 || results[3] != 0 ||
              results[4] != 0) {
            road.fail();
          }
        },
        [&](const FloorNames& file) {
          const FloorLine line("DELIVER", file.temp, file.target);
          struct statx status {};
          io_uring_prep_write(workerRing->add(), road.trace(), line.text, line.size, -1);
          io_uring_prep_renameat(workerRing->add(), AT_FDCWD, file.temp.c_str(), AT_FDCWD, file.target.c_str(),
                                 RENAME_NOREPLACE);
          io_uring_prep_statx(workerRing->add(), AT_FDCWD, file.target.c_str(), AT_SYMLINK_NOFOLLOW,
                              STATX_BASIC_STATS, &status);
          int results[3];
          workerRing->run(results);
          if (results[0] != line.size || results[1] != 0 || results[2] != 0) road.fail();
        });
    floorReport(state, road, count, seconds);
  }
}
BENCHMARK(BM_MoveRoadFloorRing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
