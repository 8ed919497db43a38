// Font extraction of the files that arrive in folders with `extractfonts`,
// off the folder monitor's loop: a large or hostile PDF holds up only the
// folder it came in, never the intake of the others. Each folder has a lane:
// a thread started while the folder has files waiting and ended when it has
// none, which runs the folder's jobs in the order they came, so a folder's
// files still join the files in work in their order. A file joins them only
// once its fonts are extracted, as when intake did it itself.
//
// The folder monitor owns one; it waits for the lanes before it ends or
// pauses, since a job works on the folder and the files in work. When it
// ends it first asks the jobs to stop (`stopRequested`): an extraction is
// cut short between two fonts, never left running past the stop time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace intake {

class FontExtractionLanes {
 public:
  using Job = std::function<void()>;

  FontExtractionLanes() = default;
  // Waits for every job handed in.
  ~FontExtractionLanes();
  FontExtractionLanes(const FontExtractionLanes&) = delete;
  FontExtractionLanes& operator=(const FontExtractionLanes&) = delete;

  // Runs `job` on the lane of `folder` after the jobs before it there. A
  // job handles its own errors; one that throws is logged.
  void add(const void* folder, Job job);
  // Returns once every job handed in so far has ended.
  void waitIdle();
  // Asks the running and waiting jobs to cut their work short, waits for
  // them, and lets later jobs run in full again.
  void stopAndWait();
  // True while a stop is asked for: jobs look at it between fonts.
  bool stopRequested() const { return stopping_.load(); }

 private:
  struct Lane {
    std::deque<Job> jobs;
    std::thread thread;
    bool running = false;
  };
  void run(Lane& lane);

  std::mutex mutex_;
  std::condition_variable idle_;
  std::map<const void*, Lane> lanes_;  // a node's address stays put
  std::atomic<bool> stopping_{false};
};

}  // namespace intake
