// The configuration check's probe, with the questions about the paths under
// one folder held until the test lets them go (at the latest when it ends,
// or after a minute), then asked of the file system. What the probing
// threads share is their own: a thread may end after the test.
#pragma once

#include "gui/presenters/PathProbeWorker.h"
#include "model/flow/PathProbes.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace guitest {

class HeldProbe {
 public:
  explicit HeldProbe(QString held) : held_(std::move(held)) {}
  ~HeldProbe() { release(); }
  HeldProbe(const HeldProbe&) = delete;
  HeldProbe& operator=(const HeldProbe&) = delete;

  gui::PathProbeWorker::Probe probe() const {
    return [state = state_, held = held_](PathProbes::Question question, const QString& path) {
      if (path.startsWith(held)) {
        std::unique_lock lock(state->mutex);
        ++state->calls[path];
        state->reached = true;
        state->letGo.wait_for(lock, std::chrono::minutes(1), [&state] { return state->released; });
      }
      return PathProbes::probe(question, path);
    };
  }
  // A held question was asked.
  bool reached() const { return state_->reached; }
  // The calls of the probe that asked about `path`, held or let go.
  int calls(const QString& path) const {
    const std::lock_guard lock(state_->mutex);
    const auto found = state_->calls.find(path);
    return found == state_->calls.end() ? 0 : found->second;
  }
  void release() {
    {
      const std::lock_guard lock(state_->mutex);
      state_->released = true;
    }
    state_->letGo.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable letGo;
    bool released = false;              // under mutex
    std::map<QString, int> calls;       // under mutex
    std::atomic<bool> reached = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  QString held_;
};

}  // namespace guitest
