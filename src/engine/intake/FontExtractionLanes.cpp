/*
 * Runs queued jobs on one thread per folder key. `add` starts the thread, `run` drains the queue
 * and ends, and `waitIdle` joins the threads and empties the map. One mutex guards the lanes; jobs
 * run outside it.
 */
#include "engine/intake/FontExtractionLanes.h"

#include "app/CWException.h"
#include "app/Logs.h"

#include <algorithm>
#include <exception>

namespace intake {

FontExtractionLanes::~FontExtractionLanes() { waitIdle(); }

void FontExtractionLanes::add(const void* folder, Job job) {
  std::lock_guard lock(mutex_);
  Lane& lane = lanes_[folder];
  lane.jobs.push_back(std::move(job));
  // `run` clears `running` under the same lock that found the queue empty, so a running thread
  // still sees this job.
  if (lane.running) return;
  // A lane's thread that found no more work has ended or is ending, and
  // needs the lock no more.
  if (lane.thread.joinable()) lane.thread.join();
  lane.running = true;
  // The map never moves its entries, so the reference outlives later insertions.
  lane.thread = std::thread([this, &lane] { run(lane); });
}

void FontExtractionLanes::run(Lane& lane) {
  for (;;) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (lane.jobs.empty()) {
        lane.running = false;
        idle_.notify_all();
        return;
      }
      job = std::move(lane.jobs.front());
      lane.jobs.pop_front();
    }
    try {
      job();
    } catch (const CWException& e) {
      writelog("Font extraction: %s", e.message());
    } catch (const std::exception& e) {
      writelog("Font extraction: %s", QString::fromLocal8Bit(e.what()));
    }
  }
}

void FontExtractionLanes::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] {
    return std::none_of(lanes_.begin(), lanes_.end(), [](const auto& entry) { return entry.second.running; });
  });
  for (auto& [folder, lane] : lanes_) {
    // Joining under the lock cannot deadlock: a thread clears `running` in its last locked
    // section.
    if (lane.thread.joinable()) lane.thread.join();
  }
  lanes_.clear();
}

void FontExtractionLanes::stopAndWait() {
  stopping_.store(true);
  // Queued jobs still run, and see the flag until the last ends.
  waitIdle();
  stopping_.store(false);
}

}  // namespace intake
